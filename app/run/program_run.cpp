#include "app/run/program_run.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "app/backup/init_backup.h"
#include "app/report/change_report.h"
#include "app/run/command_tail.h"
#include "app/run/conducted_run.h"
#include "app/run/upgrade_app.h"
#include "convert/run_events.h"
#include "platform/file_system.h"
#include "platform/say.h"

namespace {

using platform::Say;

// Text with the host's line ends (the run log) on standard output, which
// ends lines its own way (Windows: CR LF): each CR LF is written as a line
// break, lest it come out as CR CR LF.
void PrintLines(std::string_view text) {
  for (;;) {
    std::size_t end = text.find("\r\n");
    std::fwrite(text.data(), 1, std::min(end, text.size()), stdout);
    if (end == std::string_view::npos) return;
    std::fputc('\n', stdout);
    text.remove_prefix(end + 2);
  }
}

bool IsTextReport(const std::string& file) {
  return file == "-" || (file.size() >= 4 &&
                         (file.ends_with(".txt") || file.ends_with(".TXT")));
}

bool WriteReport(platform::FileSystem& host, const std::string& file,
                 ConductedRun* run) {
  auto to = [](std::FILE* stream) {
    return [stream](std::string_view piece) {
      return std::fwrite(piece.data(), 1, piece.size(), stream) == piece.size();
    };
  };
  if (file == "-") {
    bool ok = run->files->Finish(run->report, to(stdout));
    return std::fflush(stdout) == 0 && ok;
  }
  std::FILE* out = nullptr;
  if (!host.OpenExclusive(file, platform::OpenMode::kCreateOrEmpty, &out)
           .ok()) {
    return false;
  }
  bool ok = run->files->Finish(run->report, to(out));
  ok = host.CloseExclusive(out).ok() && ok;
  if (!ok) host.RemoveFile(file);  // no half a report
  return ok;
}

}  // namespace

int RunProgram(const ProgramOptions& options, const std::string& app_name,
               const std::string& program_path) {
  platform::FileSystem& host = platform::Fs();
  if (!options.report.empty() && options.report != "-" &&
      !host.CanWrite(options.report)) {
    Say("cannot write the report " + options.report + ": nothing was run");
    return -1;
  }
  RunRequest request;
  request.command_text = MakeCommandText(options.tail);
  request.preview = options.preview;
  request.backup = options.backup;
  if (!options.report.empty()) {
    request.report =
        IsTextReport(options.report) ? ReportForm::kText : ReportForm::kJson;
  }
  ConductedRun run =
      ConductRun(request, [&](RunEvents& events) {
        CUpgradeApp app(app_name, options.tail, program_path);
        app.SetRunEvents(&events);
        app.InitInstance();
        return app.ExitInstance();
      });
  if (!run.ran) {
    Say(run.summary.refused);
    return -1;
  }
  if (options.preview) {
    PrintLines(run.run_log_text);
    std::fflush(stdout);
  }
  const int result = run.summary.result;
  int exit_code = result;
  if (!options.report.empty() && !WriteReport(host, options.report, &run)) {
    Say("cannot write the report " + options.report);
    exit_code = -1;
  }
  for (const std::string& line : SummaryLines(run.summary)) Say(line);
  if (!options.report.empty() && options.report != "-" && exit_code == result) {
    Say("report: " + options.report);
  }
  return exit_code;
}

int RunUndo(const std::string& installation) {
  std::string message;
  bool ok = UndoInitFolder(InitFolderOf(TrimWhiteSpace(installation)), &message);
  Say(message);
  return ok ? 0 : -1;
}
