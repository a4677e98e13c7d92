#include "app/run/program_run.h"

#include <algorithm>
#include <cstdio>
#include <string_view>

#include "app/backup/init_backup.h"
#include "app/backup/installation_lock.h"
#include "app/progress/named_paths.h"
#include "app/report/change_report.h"
#include "app/run/command_tail.h"
#include "app/run/conducted_run.h"
#include "app/run/report_place.h"
#include "app/run/upgrade_app.h"
#include "convert/run_events.h"
#include "platform/ascii_case.h"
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

bool EndsWithIgnoringCase(const std::string& text, std::string_view tail) {
  return text.size() >= tail.size() &&
         platform::SameNameIgnoringCase(
             std::string_view(text).substr(text.size() - tail.size()), tail);
}

ReportForm FormOf(const std::string& file) {
  if (EndsWithIgnoringCase(file, ".html") || EndsWithIgnoringCase(file, ".htm")) {
    return ReportForm::kHtml;
  }
  return IsTextReport(file) ? ReportForm::kText : ReportForm::kJson;
}

// A report is made under this name beside its file and takes the file's
// place once whole: a run cut short (killed, the machine down) leaves an
// earlier report as it was, never half a new one.
std::string PartialReport(const std::string& file) {
  return file + ".inilifter-partial";
}

// Puts the whole report in its place, or takes away what was made of it.
bool PlaceReport(platform::FileSystem& host, const std::string& file, bool ok) {
  const std::string partial = PartialReport(file);
  if (ok && host.ReplaceFileWith(partial, file).ok()) return true;
  host.RemoveFile(partial);
  return false;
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
  if (!host.OpenExclusive(PartialReport(file), platform::OpenMode::kCreateOrEmpty,
                          &out)
           .ok()) {
    return false;
  }
  bool ok = run->files->Finish(run->report, to(out));
  ok = host.CloseExclusive(out).ok() && ok;
  return PlaceReport(host, file, ok);
}

// The report written into its file as the run compares: `stream` from
// OpenReportStream, closed here.
bool EndReport(platform::FileSystem& host, const std::string& file,
               std::FILE* stream, ConductedRun* run) {
  bool ok = run->files != nullptr && run->files->FinishInto(run->report);
  ok = host.CloseExclusive(stream).ok() && ok;
  return PlaceReport(host, file, ok);
}

// The command as a lock file records it.
std::string CommandRecord(const std::string& app_name,
                          const ProgramOptions& options) {
  std::string command = app_name;
  if (options.backup) command += " --backup";
  if (!options.report.empty()) command += " --report " + options.report;
  return command + " " + options.tail;
}

}  // namespace

int RunProgram(const ProgramOptions& options, const std::string& app_name,
               const std::string& program_path) {
  platform::FileSystem& host = platform::Fs();
  if (!options.report.empty() && options.report != "-") {
    const std::string why = ReportPlaceRefusal(
        options.report, MakeCommandText(options.tail), RunLogPath(),
        {ProgramFolder(program_path) + g_strProgressList,
         g_strDefaultListDir + "\\" + g_strProgressList});
    if (!why.empty()) {
      Say("the report " + options.report + " would overwrite a file of the "
          "run (" + why + "): give a path outside both installations' init "
          "folders; nothing was run");
      return -1;
    }
  }
  if (!options.report.empty() && options.report != "-" &&
      !host.CanWrite(options.report)) {
    Say("cannot write the report " + options.report + ": nothing was run");
    return -1;
  }
  RunRequest request;
  request.command_text = MakeCommandText(options.tail);
  request.preview = options.preview;
  request.backup = options.backup;
  if (!options.report.empty()) request.report = FormOf(options.report);
  // Held from before the backup and the progress-settings transfer to the
  // end of the run. A preview writes nothing and takes none.
  const std::string init_folder =
      InitFolderOf(NewInstallationOf(request.command_text));
  InstallationLockResult lock;
  if (!options.preview && !init_folder.empty()) {
    lock = TakeInstallation(init_folder, CommandRecord(app_name, options));
    if (!lock.refusal.empty()) return -1;
  }
  // A JSON or HTML report goes into its file as it is made: one of a large
  // folder runs to hundreds of megabytes. The text form's head has no fixed
  // width and is held to the end.
  std::FILE* report_stream = nullptr;
  if (request.report && *request.report != ReportForm::kText) {
    request.open_report_stream = [&]() -> std::FILE* {
      if (!host.OpenExclusive(PartialReport(options.report),
                              platform::OpenMode::kCreateOrEmpty, &report_stream)
               .ok()) {
        report_stream = nullptr;
      }
      return report_stream;
    };
  }
  ConductedRun run =
      ConductRun(request, [&](RunEvents& events) {
        CUpgradeApp app(app_name, options.tail, program_path);
        app.SetRunEvents(&events);
        app.SetTurnLock(options.take_turns);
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
  const bool report_written =
      report_stream != nullptr
          ? EndReport(host, options.report, report_stream, &run)
          : options.report.empty() || WriteReport(host, options.report, &run);
  if (!report_written) {
    Say("cannot write the report " + options.report);
    exit_code = -1;
  }
  for (const std::string& line : SummaryLines(run.summary)) Say(line);
  if (!options.report.empty() && options.report != "-" && report_written) {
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
