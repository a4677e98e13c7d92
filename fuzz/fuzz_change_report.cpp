// Arbitrary bytes as two versions of an INI file (split at the first NUL)
// and as a run log: compared setting by setting, read for wrong entries,
// warnings and errors, and written as both report forms. The JSON must
// always parse back, whatever bytes the files held.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "app/change_report.h"
#include "app/ini_diff.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t split = input.find('\0');
  std::string_view before = input.substr(0, split);
  std::string_view after =
      split == std::string_view::npos ? std::string_view() : input.substr(split + 1);

  ChangeReport report;
  report.init_folder = std::string(before.substr(0, 32));
  FileChange file;
  file.path = std::string(after.substr(0, 16));
  file.change = FileChangeKind::kReplaced;
  file.ini = true;
  file.sections = DiffIni(before, after);
  CountSettings(file.sections);
  report.files.push_back(std::move(file));
  ReadRunLog(input, &report);

  ReportText(report);
  if (nlohmann::json::accept(ReportJson(report)) == false) std::abort();
  return 0;
}
