// Arbitrary bytes as two versions of an INI file (split at the first NUL)
// and, line by line, as the wrong entries, warnings and errors a run told
// of: compared setting by setting and written as both report forms. The
// JSON must always parse back, whatever bytes the files and lines held.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string_view>

#include "app/report/change_report.h"
#include "app/report/ini_diff.h"
#include "convert/run_events.h"

namespace {

// Each line of `input` told as a warning, a wrong entry (its section the
// line's first bytes) or an error, by the line's length.
void TellLines(std::string_view input, RunEvents& events) {
  while (!input.empty()) {
    std::size_t end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
    const std::size_t cut = std::min<std::size_t>(8, line.size());
    switch (line.size() % 3) {
      case 0: events.Warning(line); break;
      case 1: events.WrongEntry(line.substr(0, cut), line.substr(cut)); break;
      default: events.Error(line); break;
    }
  }
}

}  // namespace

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
  RunEventRecord events;
  TellLines(input, events);
  AddRunEvents(events, &report);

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
