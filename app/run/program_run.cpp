#include "app/run/program_run.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <string_view>
#include <vector>

#include "app/report/change_report.h"
#include "app/run/command_tail.h"
#include "app/run/report_place.h"
#include "app/progress/named_paths.h"
#include "app/backup/init_backup.h"
#include "app/backup/installation_lock.h"
#include "app/progress/reporter.h"
#include "app/run/upgrade_app.h"
#include "convert/command_fields.h"
#include "convert/run_events.h"
#include "convert/version.h"
#include "platform/ascii_case.h"
#include "platform/file_system.h"
#include "platform/path_map.h"
#include "platform/run_stack.h"
#include "platform/say.h"
#include "platform/write_recorder.h"
#include "profile/profile_cache.h"

namespace {

using platform::Say;

std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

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

struct RunOutcome {
  int result = 0;
  std::string run_log;        // its text after a preview, to be shown
  std::string run_log_path;   // path text
  std::size_t files_copied = 0;
  int settings_changed = 0;
  ChangeReport report;
  std::optional<ReportWriter> files;  // the files' part, when asked for
};

void PrintSummary(const ProgramOptions& options, const RunOutcome& run,
                  const std::string& backup) {
  const ChangeReport& r = run.report;
  const std::vector<std::string>& reported = ReportedTexts();
  std::string verdict = run.result == 0 ? "finished successfully"
                                        : "failed (exit code -1)";
  if (options.preview) {
    Say("preview: the run would have " +
        std::string(run.result == 0 ? "finished successfully"
                                    : "failed (exit code -1)") +
        "; nothing was changed");
  } else {
    Say("the run " + verdict);
  }
  if (!reported.empty()) {
    std::string texts;
    for (const std::string& text : reported) texts += text;
    Say("the progress settings could not be carried, nothing was converted: " +
        texts);
  } else {
    // With a report, the settings it lists (every change against the INIT
    // folder before the run); without one, only what the conversion steps
    // wrote after the copy, which costs no read of the copied files.
    std::string settings =
        run.files ? Count(static_cast<std::size_t>(run.files->totals().settings),
                          "setting", "settings") +
                        " changed, as the report lists them, "
                  : Count(static_cast<std::size_t>(run.settings_changed),
                          "setting", "settings") +
                        " changed by the conversion steps, ";
    Say(Count(run.files_copied, "file", "files") + " copied, " + settings +
        Count(r.warnings.size(), "warning", "warnings") + ", " +
        Count(r.wrong_entries.size(), "wrong entry", "wrong entries"));
  }
  if (options.preview) {
    Say("run log: on standard output (a preview writes none)");
  } else {
    Say("run log: " + platform::HostPath(run.run_log_path));
  }
  if (options.backup) {
    Say(options.preview ? "backup: none in a preview"
                        : "backup: " + platform::HostPath(backup));
  }
}

bool WriteReport(platform::FileSystem& host, const std::string& file,
                 RunOutcome* run) {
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

// The installation's lock, its refusal and notes told on standard error.
InstallationLockResult TakeInstallation(const std::string& init_folder,
                                        const std::string& command) {
  InstallationLockResult lock = LockInstallation(init_folder, command);
  for (const std::string& note : lock.notes) Say(note);
  if (!lock.refusal.empty()) Say(lock.refusal);
  return lock;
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
  const std::string init_folder =
      InitFolderOf(NewInstallationOf(MakeCommandText(options.tail)));
  // Held from before the backup and the progress-settings transfer to the
  // end of the run. A preview writes nothing and takes none.
  InstallationLockResult lock;
  if (!options.preview && !init_folder.empty()) {
    lock = TakeInstallation(init_folder, CommandRecord(app_name, options));
    if (!lock.refusal.empty()) return -1;
  }
  std::string backup;
  if (options.backup && !options.preview) {
    std::string error;
    if (init_folder.empty()) {
      Say("--backup: the command tail names no new installation: nothing was run");
      return -1;
    }
    std::vector<std::string> notes;
    bool made = BackUpInitFolder(init_folder, TimeStamp(), &backup, &error,
                                 &notes);
    for (const std::string& note : notes) Say("backup: " + note);
    if (!made) {
      Say("backup failed: " + error + "; nothing was run");
      return -1;
    }
  }

  RunOutcome run;
  RunEventRecord events;  // what the run told of: the summary and report
  {
    // The backup before and the report after reach `host` directly.
    platform::RunStack stack({.preview = options.preview,
                              .watched_folder = init_folder,
                              .every_write = !options.report.empty()});
    {
      CUpgradeApp app(app_name, options.tail, program_path);
      app.SetRunEvents(&events);
      app.InitInstance();
      run.result = app.ExitInstance();
    }
    // Nothing should be pending; whatever is belongs to this file system.
    profile::FlushAll();
    run.run_log_path = RunLogPath();
    if (options.preview) {
      platform::Fs().ReadFile(run.run_log_path, &run.run_log);
    }
    std::map<std::string, platform::WrittenFile> written =
        stack.writes().TakeWritten();
    run.settings_changed = SettingsRewritten(written);
    run.files_copied = events.files_copied();
    AddRunEvents(events, &run.report);
    if (!options.report.empty()) {
      const std::string command_text = MakeCommandText(options.tail);
      run.report.version = kProgramVersion;
      run.report.generated = UtcNow();
      run.report.preview = options.preview;
      if (auto fields = folder_fields(command_text)) {
        run.report.old_installation =
            platform::HostPath(TrimWhiteSpace(std::string(fields->old_folder)));
      }
      run.report.new_installation =
          platform::HostPath(NewInstallationOf(command_text));
      run.report.init_folder = platform::HostPath(init_folder);
      run.report.result = run.result;
      for (const std::string& text : ReportedTexts()) {
        run.report.errors.push_back(text);
      }
      run.files.emplace(FormOf(options.report));
      CompareInitFolder(init_folder, &written, &*run.files);
    }
  }
  if (options.preview) {
    PrintLines(run.run_log);
    std::fflush(stdout);
  }
  int exit_code = run.result;
  if (!options.report.empty() && !WriteReport(host, options.report, &run)) {
    Say("cannot write the report " + options.report);
    exit_code = -1;
  }
  PrintSummary(options, run, backup);
  if (!options.report.empty() && options.report != "-" && exit_code == run.result) {
    Say("report: " + options.report);
  }
  return exit_code;
}

int RunUndo(const std::string& installation) {
  std::string init_folder = InitFolderOf(TrimWhiteSpace(installation));
  std::string restored;
  std::string note;
  std::string error;
  // Nothing to undo is said without a lock: a refusal writes nothing.
  if (!HasBackups(init_folder)) {
    UndoFromBackup(init_folder, TimeStamp(), &restored, &note, &error);
    Say("undo failed: " + error);
    return -1;
  }
  InstallationLockResult lock =
      TakeInstallation(init_folder, "inilifter --undo " + installation);
  if (!lock.refusal.empty()) return -1;
  std::vector<std::string> notes;
  bool undone =
      UndoFromBackup(init_folder, TimeStamp(), &restored, &note, &error, &notes);
  for (const std::string& text : notes) Say("undo: " + text);
  if (!undone) {
    Say("undo failed: " + error);
    return -1;
  }
  Say("restored " + init_folder + " from " + restored + "; " + note);
  return 0;
}
