// Arbitrary bytes as two versions of an INI file (split at the first NUL)
// and, line by line, as the wrong entries, warnings and errors a run told
// of: compared setting by setting and written in every report form, held
// and written into a file as it is made. The JSON must always parse back,
// whatever bytes the files and lines held; the two ways of writing must
// give the same report; and the read-only view the comparison reads the
// versions through must read them as the INI engine's document does.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <cstdio>
#include <string>
#include <string_view>

#include "app/report/change_report.h"
#include "app/report/ini_diff.h"
#include "convert/run_events.h"
#include "profile/ini_document.h"
#include "profile/ini_view.h"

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

void ExpectReadAlike(std::string_view bytes) {
  const profile::IniDocument doc = profile::IniDocument::Parse(bytes);
  const profile::IniView view = profile::IniView::Parse(bytes);
  if (view.SectionNames() != doc.SectionNames()) std::abort();
  for (std::string_view name : doc.SectionNames()) {
    if (view.SectionLines(name) != doc.SectionLines(name)) std::abort();
  }
}

std::string WrittenIntoAFile(ReportForm form, const FileChange& file,
                             const ChangeReport& report) {
  std::FILE* out = std::tmpfile();
  if (out == nullptr) std::abort();
  ReportWriter writer(form);
  if (!writer.WriteInto(out, report)) std::abort();
  writer.Add(file);
  writer.Add(FileChange{"unchanged.dat", FileChangeKind::kUnchanged, false, {}});
  if (!writer.FinishInto(report)) std::abort();
  std::rewind(out);
  std::string text;
  char chunk[4096];
  while (std::size_t n = std::fread(chunk, 1, sizeof chunk, out)) text.append(chunk, n);
  std::fclose(out);
  return text;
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

  ExpectReadAlike(before);
  ExpectReadAlike(after);

  for (ReportForm form : {ReportForm::kJson, ReportForm::kText, ReportForm::kHtml}) {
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
    if (form != ReportForm::kText && WrittenIntoAFile(form, file, report) != text) {
      std::abort();
    }
  }
  return 0;
}
