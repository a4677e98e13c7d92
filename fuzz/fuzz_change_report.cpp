// Arbitrary bytes as two versions of an INI file (split at the first NUL)
// and as a run log: compared setting by setting, read for wrong entries,
// warnings and errors, and written as both report forms. The JSON must
// always parse back, whatever bytes the files held.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "app/report/change_report.h"
#include "app/report/ini_diff.h"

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
  ReadRunLog(input, &report);

  for (ReportForm form : {ReportForm::kJson, ReportForm::kText}) {
    // Spilled after the first entry, so that both ways are taken.
    ReportWriter writer(form, input.size() % 2 == 0 ? 0 : 1 << 20);
    writer.Add(file);
    writer.Add(FileChange{"unchanged.dat", FileChangeKind::kUnchanged, false, {}});
    std::string text;
    if (!writer.Finish(report, [&text](std::string_view piece) {
          text += piece;
          return true;
        })) {
      std::abort();
    }
    if (form == ReportForm::kJson && !nlohmann::json::accept(text)) std::abort();
  }
  return 0;
}
