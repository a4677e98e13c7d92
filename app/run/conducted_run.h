// One conversion run with everything around it, for the unattended run and
// the dialog alike: the backup before it, the wrapper stack (a preview's
// overlay, the write recorder), its events, and after it the counts and the
// change report. Both callers read the same RunSummary.
#pragma once

#include <functional>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/backup/installation_lock.h"
#include "app/report/change_report.h"
#include "app/report/run_summary.h"
#include "convert/run_events.h"

struct RunRequest {
  // The command text of the run ("OLD|NEW[|OPTION]"): names the new INIT
  // folder that is backed up, watched and compared.
  std::string command_text;
  bool preview = false;
  // Back up the new INIT folder before the run (not in a preview).
  bool backup = false;
  // The backup made already (host path), when the caller made it earlier
  // with BackUpForRun.
  std::string backup_made;
  // The change report to make, if any.
  std::optional<ReportForm> report;
  // Opens the JSON or HTML report's file, empty, once the run is over and
  // its files are about to be compared: the report is then written into it
  // as they are (ReportWriter::WriteInto), not held to the end. None, or a
  // null stream: ConductedRun::files holds the report for Finish.
  std::function<std::FILE*()> open_report_stream;
};

struct ConductedRun {
  // False when the run was refused before it began (a backup that failed):
  // the summary's `refused` says why, and nothing was run.
  bool ran = false;
  RunSummary summary;
  std::string run_log_text;  // after a preview: the log it would have written
  ChangeReport report;
  std::unique_ptr<ReportWriter> files;  // the report's files, when asked for
};

// Runs `convert` (the conversion, told to hear its events; returns its
// result) as `request` asks. The summary's report_text stays empty: the
// caller finishes `files` where it wants the report.
ConductedRun ConductRun(const RunRequest& request,
                        const std::function<int(RunEvents&)>& convert);

// Backs up the new INIT folder of installation field `new_installation` as
// --backup does. On success sets *made to the backup's host path; on failure
// sets it to why, ending in "nothing was run".
bool BackUpForRun(const std::string& new_installation, std::string* made);

// Writes the finished text report of `run` into its summary's report_text.
void FinishReportText(ConductedRun* run);

// Takes the lock of the installation whose INIT folder is `init_folder`,
// its refusal and notes said on standard error.
InstallationLockResult TakeInstallation(const std::string& init_folder,
                                        const std::string& command);

// Puts the newest backup of `init_folder` back, under the installation's
// lock. On success sets *message
// to what was restored; on failure to why not.
bool UndoInitFolder(const std::string& init_folder, std::string* message);
