/*
 * Finds why a report path would overwrite something the run touches. It compares the report's
 * real-path key with both init folders named in the command text, then the run log, then each key
 * list, and returns the first reason it finds.
 */
#include "app/run/report_place.h"

#include "convert/command_fields.h"
#include "convert/init_overlap.h"
#include "platform/file_system.h"
#include "platform/path_key.h"

std::string ReportPlaceRefusal(const std::string& report,
                               const std::string& command_text,
                               const std::string& run_log,
                               const std::vector<std::string>& key_lists) {
  const std::string report_key = platform::RealPathKey(report);
  // A report whose key cannot be formed is never refused here.
  if (report_key.empty()) return "";
  if (const auto folders = folder_fields(command_text)) {
    for (std::string_view field : {folders->old_folder, folders->new_folder}) {
      const std::string init = init_path_of(std::string(field));
      const std::string init_key = platform::RealPathKey(init);
      // An init folder without a key is skipped; a report anywhere below the folder is refused.
      if (!init_key.empty() && platform::KeyIsUnder(report_key, init_key)) {
        return "it lies in the init folder " + init + " the run converts";
      }
    }
  }
  if (platform::RealPathKey(run_log) == report_key) return "it is the run log " + run_log;
  for (const std::string& list : key_lists) {
    if (platform::RealPathKey(list) == report_key) return "it is the key list " + list;
  }
  return "";
}
