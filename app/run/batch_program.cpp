/*
 * Starts a batch of unattended runs. The options become BatchSettings, and the jobs come either
 * from --prepare, planned from a fresh installation and backups, or from the --batch job list;
 * RunBatch then runs them. Each refusal says why and returns -1 before any job starts. The batch
 * log and its ".turns" lock are placed beside the --out folder's contents or the job list.
 */
#include "app/run/batch_program.h"

#include <vector>

#include "app/batch/batch_run.h"
#include "app/batch/job_folders.h"
#include "app/batch/job_list.h"
#include "app/batch/prepare.h"
#include "platform/child_process.h"
#include "platform/file_system.h"
#include "platform/say.h"
#include "platform/terminal.h"

namespace {

using platform::Say;

// False both when the path's attributes cannot be read and when the path is not a directory.
bool IsFolder(const std::string& path) {
  std::uint32_t attributes = platform::Fs().GetAttributes(path);
  return attributes != platform::kInvalidAttributes &&
         (attributes & platform::kAttrDirectory) != 0;
}

BatchSettings SettingsOf(const ProgramOptions& options,
                         const std::string& program_path) {
  BatchSettings settings;
  settings.program = program_path;
  settings.preview = options.preview;
  settings.backup = options.backup;
  settings.report_dir = options.report;
  settings.force = options.force;
  // A job count of zero or less means one job per processor.
  settings.side_by_side =
      options.jobs > 0 ? options.jobs : platform::ProcessorCount();
  settings.time_limit = std::chrono::seconds(options.time_limit);
  settings.terminal = platform::IsTerminal(stderr);
  return settings;
}

}  // namespace

int RunBatchProgram(const ProgramOptions& options,
                    const std::string& program_path) {
  // Jobs run as child processes of this executable, so without its path none can start.
  if (program_path.empty()) {
    Say("cannot tell where this program lies, so no job can be started");
    return -1;
  }
  BatchSettings settings = SettingsOf(options, program_path);
  // The report folder must already exist; it is never created here.
  if (!settings.report_dir.empty()) {
    if (!IsFolder(settings.report_dir)) {
      Say("--report " + settings.report_dir +
          ": a batch writes its reports into an existing folder; nothing was run");
      return -1;
    }
  }
  std::vector<BatchJob> jobs;
  std::string error;
  if (!options.prepare.empty()) {
    if (!IsFolder(options.prepare)) {
      Say("--prepare " + options.prepare +
          ": the fresh installation is no folder; nothing was run");
      return -1;
    }
    if (!PlanPrepare(options.prepare, options.out, options.backups, &jobs,
                     &error)) {
      Say(error + ": nothing was run");
      return -1;
    }
    // Checked before the --out folder is created, so a refused plan leaves nothing on disk.
    if (!RefuseSharedNewInstallations(jobs, &error)) {
      Say(error + ": nothing was run");
      return -1;
    }
    if (!IsFolder(options.out) && !platform::Fs().CreateFolder(options.out).ok()) {
      Say("cannot create " + options.out + ": nothing was run");
      return -1;
    }
    settings.title = options.out;
    // The separator follows the --out path's style: "C:\OUT" gives "C:\OUT\inilifter-batch.log",
    // and "/tmp/out" gives "/tmp/out/inilifter-batch.log".
    settings.batch_log = options.out + (options.out.find('/') != std::string::npos
                                            ? "/" : "\\") +
                         "inilifter-batch.log";
    settings.turn_lock = settings.batch_log + ".turns";
    return RunBatch(settings, jobs);
  }
  std::string text;
  if (platform::Error read = platform::Fs().ReadFile(options.batch, &text);
      !read.ok()) {
    Say("cannot read the job list " + options.batch + " (" + read.Reason() +
        "): nothing was run");
    return -1;
  }
  // The sharing check runs only on a list that was read without error; error then holds whichever
  // check's reason failed.
  if (!ReadJobList(text, &jobs, &error) ||
      !RefuseSharedNewInstallations(jobs, &error)) {
    Say("job list " + options.batch + ", " + error + ": nothing was run");
    return -1;
  }
  // "jobs.txt" gives the log "jobs.txt.log" and the turn lock "jobs.txt.log.turns".
  settings.batch_log = options.batch + ".log";
  settings.turn_lock = settings.batch_log + ".turns";
  settings.title = options.batch;
  return RunBatch(settings, jobs);
}
