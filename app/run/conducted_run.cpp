/*
 * Drives one conversion run and its bookkeeping. ConductRun makes the optional backup first and
 * returns without running if it fails. Otherwise it places a RunStack around the caller's convert
 * callback, then flushes the profile cache, collects the written files, counts the heard events
 * into the summary and, when a report is asked for, fills the ChangeReport and compares the INIT
 * folder through a ReportWriter. FinishReportText later turns that writer's text into the summary.
 * The other functions wrap backup, lock and undo helpers, passing their notes to platform::Say and
 * turning failures into messages.
 */
#include "app/run/conducted_run.h"

#include <algorithm>
#include <cstddef>
#include <map>
#include <vector>

#include "app/backup/init_backup.h"
#include "app/progress/reporter.h"
#include "app/run/command_tail.h"
#include "app/run/upgrade_app.h"
#include "convert/command_fields.h"
#include "convert/version.h"
#include "platform/heap.h"
#include "platform/file_system.h"
#include "platform/path_map.h"
#include "platform/run_stack.h"
#include "platform/say.h"
#include "platform/write_recorder.h"
#include "profile/profile_cache.h"

namespace {

// Warnings and errors each raise their count and add their text to first_problems until
// kSummaryProblemLines texts are held, in the order they were heard. Wrong entries are only
// counted.
void CountEvents(const RunEventRecord& events, ConductedRun* run) {
  RunSummary& summary = run->summary;
  summary.files_copied = events.files_copied();
  for (const RunEventRecord::Heard& heard : events.heard()) {
    switch (heard.kind) {
      case RunEventRecord::Kind::kWarning:
        ++summary.warnings;
        break;
      case RunEventRecord::Kind::kWrongEntry:
        ++summary.wrong_entries;
        continue;  // not a line of its own
      case RunEventRecord::Kind::kError:
        ++summary.errors;
        break;
    }
    if (summary.first_problems.size() < kSummaryProblemLines) {
      summary.first_problems.push_back(heard.text);
    }
  }
  // The same events then go into the change report as well.
  AddRunEvents(events, &run->report);
}

}  // namespace

ConductedRun ConductRun(const RunRequest& request,
                        const std::function<int(RunEvents&)>& convert) {
  ConductedRun run;
  RunSummary& summary = run.summary;
  summary.preview = request.preview;
  // True either when this call is to back up or when the caller already made the backup.
  summary.backup_asked = request.backup || !request.backup_made.empty();
  summary.backup = request.backup_made;
  const std::string new_installation = NewInstallationOf(request.command_text);
  const std::string init_folder = InitFolderOf(new_installation);
  // A preview never backs up. A failed backup leaves ran false, sets result to -1 and puts the
  // reason in refused.
  if (request.backup && !request.preview) {
    std::string made;
    if (!BackUpForRun(new_installation, &made)) {
      summary.result = -1;
      summary.refused = made;
      return run;
    }
    summary.backup = made;
  }

  run.ran = true;
  // The reporter keeps every text of the process: the dialog's own
  // messages before the run are not the run's.
  const std::size_t reported_before = ReportedTexts().size();
  RunEventRecord events;
  // The backup before and the report after reach the installed file
  // system directly.
  if (request.report) platform::ReturnLargeBlocksWhenFreed();
  // The stack stays in place until ConductRun returns, so the conversion, the flush and the
  // run-log read below all go through it. every_write is set only when a report is asked for.
  platform::RunStack stack({.preview = request.preview,
                            .watched_folder = init_folder,
                            .every_write = request.report.has_value()});
  // The callback's return value becomes the run's result as it stands.
  summary.result = convert(events);
  // Nothing should be pending; whatever is belongs to this file system.
  profile::FlushAll();
  const std::string run_log_path = RunLogPath();
  summary.run_log = platform::HostPath(run_log_path);
  // The run log is read only for a preview, while the stack is still in place.
  if (request.preview) platform::Fs().ReadFile(run_log_path, &run.run_log_text);
  std::map<std::string, platform::WrittenFile> written =
      stack.writes().TakeWritten();
  // A report counts every setting it lists, these among them, and the
  // summary tells its count instead: no second comparison of the files the
  // conversion steps rewrote (megabytes of ports, on this thread alone).
  if (!request.report) summary.settings_changed = SettingsRewritten(written);
  // The paths are copied first because CompareInitFolder receives written by pointer, and the
  // preview cleanup at the end needs every path.
  std::vector<std::string> written_paths;
  for (const auto& [key, file] : written) written_paths.push_back(file.path);
  CountEvents(events, &run);
  const std::vector<std::string>& reported = ReportedTexts();
  // Only texts reported since reported_before belong to this run. The min keeps the start within
  // the list if it holds fewer texts than before.
  summary.progress_errors.assign(
      reported.begin() + static_cast<std::ptrdiff_t>(
                             std::min(reported_before, reported.size())),
      reported.end());
  if (request.report) {
    run.report.version = kProgramVersion;
    run.report.generated = UtcNow();
    run.report.preview = request.preview;
    // The old installation is filled in only when the command text splits into folder fields.
    if (auto fields = folder_fields(request.command_text)) {
      run.report.old_installation =
          platform::HostPath(TrimWhiteSpace(std::string(fields->old_folder)));
    }
    run.report.new_installation = platform::HostPath(new_installation);
    run.report.init_folder = platform::HostPath(init_folder);
    run.report.result = summary.result;
    for (const std::string& text : summary.progress_errors) {
      run.report.errors.push_back(text);
    }
    run.files = std::make_unique<ReportWriter>(*request.report);
    if (request.open_report_stream) {
      // A null stream, or no opener at all, leaves the report in files, to be written later by
      // Finish.
      if (std::FILE* stream = request.open_report_stream()) {
        run.files->WriteInto(stream, run.report);
      }
    }
    CompareInitFolder(init_folder, &written, run.files.get());
    // The comparison runs after WriteInto, so with a stream the compared files go straight into
    // it.
    summary.report_settings = run.files->totals().settings;
  }
  // The engine's documents of what a preview wrote hold the overlay's
  // bytes: a later run in this process reads the files again.
  if (request.preview) {
    for (const std::string& path : written_paths) profile::DropFile(path);
  }
  return run;
}

// Refuses before backing anything up when the field yields no INIT folder. Otherwise the backup's
// notes are said whether or not it succeeded.
bool BackUpForRun(const std::string& new_installation, std::string* made) {
  const std::string init_folder = InitFolderOf(new_installation);
  if (init_folder.empty()) {
    *made =
        "--backup: the command tail names no new installation: nothing was "
        "run";
    return false;
  }
  std::string backup;
  std::string error;
  std::vector<std::string> notes;
  const bool backed_up =
      BackUpInitFolder(init_folder, TimeStamp(), &backup, &error, &notes);
  for (const std::string& note : notes) platform::Say("backup: " + note);
  if (!backed_up) {
    *made = "backup failed: " + error + "; nothing was run";
    return false;
  }
  *made = platform::HostPath(backup);
  return true;
}

void FinishReportText(ConductedRun* run) {
  // Without a writer, report_text is left as it is.
  if (!run->files) return;
  std::string& text = run->summary.report_text;
  // Each piece is appended in the order Finish hands it over, and the callback always returns
  // true.
  run->files->Finish(run->report, [&text](std::string_view piece) {
    text.append(piece);
    return true;
  });
}

InstallationLockResult TakeInstallation(const std::string& init_folder,
                                        const std::string& command) {
  // The notes are said first and then any refusal; the caller decides from lock.refusal.
  InstallationLockResult lock = LockInstallation(init_folder, command);
  for (const std::string& note : lock.notes) platform::Say(note);
  if (!lock.refusal.empty()) platform::Say(lock.refusal);
  return lock;
}

bool UndoInitFolder(const std::string& init_folder, std::string* message) {
  std::string restored;
  std::string note;
  std::string error;
  // Nothing to undo is said without a lock: a refusal writes nothing.
  if (!HasBackups(init_folder)) {
    // Called only for its error text: its result is ignored, and no lock is taken.
    UndoFromBackup(init_folder, TimeStamp(), &restored, &note, &error);
    *message = "undo failed: " + error;
    return false;
  }
  InstallationLockResult lock =
      LockInstallation(init_folder, "inilifter --undo " + init_folder);
  for (const std::string& text : lock.notes) platform::Say(text);
  if (!lock.refusal.empty()) {
    *message = lock.refusal;
    return false;
  }
  std::vector<std::string> notes;
  const bool undone =
      UndoFromBackup(init_folder, TimeStamp(), &restored, &note, &error, &notes);
  for (const std::string& text : notes) platform::Say("undo: " + text);
  if (!undone) {
    *message = "undo failed: " + error;
    return false;
  }
  *message = "restored " + init_folder + " from " + restored + "; " + note;
  return true;
}
