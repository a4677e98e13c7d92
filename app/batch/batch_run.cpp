#include "app/batch/batch_run.h"

#include <cstdio>
#include <memory>
#include <optional>
#include <string_view>

#include "app/backup/init_backup.h"
#include "app/batch/batch_paths.h"
#include "app/batch/batch_index.h"
#include "app/batch/batch_progress.h"
#include "app/batch/job_folders.h"
#include "app/batch/job_state.h"
#include "app/batch/job_summary.h"
#include "app/batch/prepare.h"
#include "convert/version.h"
#include "platform/child_process.h"
#include "platform/file_system.h"
#include "platform/path_map.h"
#include "platform/say.h"
#include "platform/temp_stream.h"
#include "platform/work_pool.h"

namespace {

using Clock = std::chrono::steady_clock;
using platform::Fs;
using platform::Say;

std::string LogFolderOf(const BatchJob& job) {
  return WithoutTrailingSeparators(job.new_installation) + "\\Log";
}

// The batch's own log: the jobs, then each outcome as it comes.
class BatchLog {
 public:
  explicit BatchLog(const std::string& path) : path_(path) {
    if (!Fs().OpenExclusive(path, platform::OpenMode::kCreateOrEmpty, &file_)
             .ok()) {
      file_ = nullptr;
    }
  }
  ~BatchLog() {
    if (file_ != nullptr) Fs().CloseExclusive(file_);
  }
  bool open() const { return file_ != nullptr; }
  void Line(const std::string& text) {
    if (file_ == nullptr) return;
    std::fputs((text + "\n").c_str(), file_);
    std::fflush(file_);
  }

 private:
  std::string path_;
  std::FILE* file_ = nullptr;
};

// One job running in its child.
struct Running {
  std::size_t job = 0;
  std::vector<std::string> args;  // of the child
  platform::ChildProcess child;
  std::FILE* out = nullptr;
  std::FILE* err = nullptr;
  Clock::time_point started;
  bool timed_out = false;
  std::optional<JobState> state;  // none in a preview

  ~Running() {
    if (out != nullptr) std::fclose(out);
    if (err != nullptr) std::fclose(err);
  }
};

std::string TimeText() { return TimeStamp(); }

class Batch {
 public:
  Batch(const BatchSettings& settings, const std::vector<BatchJob>& jobs)
      : s_(settings), jobs_(jobs), outcomes_(jobs.size()),
        log_(settings.batch_log) {}

  int Run();

 private:
  // Whether an earlier batch finished job `i`; recovers it when it was cut
  // short. Sets outcomes_[i] for jobs that will not run.
  bool NeedsRun(std::size_t i);
  // Makes job `i` ready to start: its marks, the copy of INIT to go back
  // to, the files for its output. Null (the outcome said) when it cannot.
  std::unique_ptr<Running> Prepare(std::size_t i);
  // Starts a prepared job's child; false (the job given up, its INIT as it
  // was, the outcome said) when it cannot.
  bool Launch(Running& running);
  void End(Running& running);
  void Record(std::size_t i);

  // Waits for the removals of the finished jobs' copies. One that failed is
  // said and logged; the job stays finished (the next start removes it).
  void EndRemovals();

  const BatchSettings& s_;
  const std::vector<BatchJob>& jobs_;
  std::vector<JobOutcome> outcomes_;
  BatchLog log_;
  std::unique_ptr<BatchProgress> progress_;
  std::string started_;  // when, for the summary page
  // A finished job's copy of INIT is removed beside the next jobs: its
  // freed blocks can keep the disk busy for longer than a small job runs.
  struct Removal {
    std::string error;
    std::shared_ptr<const platform::WorkPool::Job> done;
  };
  std::vector<std::unique_ptr<Removal>> removals_;
  platform::WorkPool removers_;  // last: its threads end before the rest
};

void Batch::EndRemovals() {
  for (const std::unique_ptr<Removal>& removal : removals_) {
    removers_.Wait(*removal->done);
    if (!removal->error.empty()) {
      log_.Line(removal->error);
      Say(removal->error);
    }
  }
  removals_.clear();
}

bool Batch::NeedsRun(std::size_t i) {
  if (s_.preview) return true;
  const BatchJob& job = jobs_[i];
  JobState state(job.new_installation);
  std::string error;
  if (!job.fresh.empty() && !DropPartialCopy(job, &error)) {
    outcomes_[i].how = error;
    return false;
  }
  if (!state.Recover(&error)) {
    outcomes_[i].how = "cannot restore the state before an interrupted run: " +
                       error;
    return false;
  }
  if (s_.force) return true;
  std::optional<JobRecord> record = state.Finished(JobDigest(job.tail));
  if (!record) return true;
  JobOutcome& o = outcomes_[i];
  o.earlier = true;
  o.verdict = record->exit_code == 0 ? JobOutcome::Verdict::kSucceeded
                                     : JobOutcome::Verdict::kFailed;
  o.how = "exit code " + std::to_string(record->exit_code);
  o.settings_changed = record->settings_changed;
  o.wrong_entries = record->wrong_entries;
  o.warnings = record->warnings;
  o.errors = record->errors;
  o.run_log = platform::HostPath(LogFolderOf(job) + "\\inilifter.log");
  if (!s_.report_dir.empty()) o.report = Below(s_.report_dir, job.name + ".json");
  return false;
}

std::unique_ptr<Running> Batch::Prepare(std::size_t i) {
  const BatchJob& job = jobs_[i];
  auto running = std::make_unique<Running>();
  running->job = i;
  JobOutcome& o = outcomes_[i];
  std::vector<std::string>& args = running->args;
  if (s_.preview) {
    args.push_back("--preview");
  } else {
    // The run log goes into the job's own installation.
    std::string log_folder = LogFolderOf(job);
    args.push_back("--log-folder");
    args.push_back(log_folder);
  }
  if (s_.backup) args.push_back("--backup");
  args.push_back("--take-turns");
  args.push_back(s_.turn_lock);
  if (!s_.report_dir.empty()) {
    o.report = Below(s_.report_dir, job.name + ".json");
    args.push_back("--report");
    args.push_back(o.report);
  }
  args.push_back("--");
  args.push_back(s_.preview && !job.fresh.empty() ? PreviewTail(job) : job.tail);

  std::string error;
  if (!s_.preview) {
    // The marks and copies lie beside INIT: its folder is checked once.
    platform::FolderMappingPin pin(
        WithoutTrailingSeparators(job.new_installation) + "\\");
    running->state.emplace(job.new_installation);
    JobState& state = *running->state;
    // A copy the batch makes is its own way back: no copy of its INIT.
    if (!job.fresh.empty() && state.MarksInside() &&
        Fs().GetAttributes(job.new_installation) == platform::kInvalidAttributes) {
      if (!state.BeginOnCopy(job.fresh, JobDigest(job.tail), &error)) {
        o.how = "cannot copy " + job.fresh + ": " + error;
        return nullptr;
      }
    } else {
      if (!job.fresh.empty() && !MakeFreshCopy(job, &error)) {
        o.how = "cannot copy " + job.fresh + ": " + error;
        return nullptr;
      }
      if (!state.Begin(JobDigest(job.tail), &error)) {
        o.how = "cannot keep a copy of " + state.init_folder() +
                " to go back to: " + error;
        return nullptr;
      }
    }
  }
  running->out = platform::OpenTemporaryStream();
  running->err = platform::OpenTemporaryStream();
  return running;
}

bool Batch::Launch(Running& running) {
  const BatchJob& job = jobs_[running.job];
  platform::Error started =
      running.out == nullptr || running.err == nullptr
          ? platform::Error(platform::Error::kOther, "temporary file")
          : running.child.Start(s_.program, running.args, running.out, running.err);
  if (!started.ok()) {
    outcomes_[running.job].how = "cannot start " + s_.program + ": " + started.Reason();
    std::string error;
    if (running.state) running.state->Abandon(&error);
    return false;
  }
  running.started = Clock::now();
  log_.Line("job " + job.name + " started: " + job.tail);
  return true;
}

void Batch::End(Running& running) {
  const BatchJob& job = jobs_[running.job];
  JobOutcome& o = outcomes_[running.job];
  std::string out;
  std::string err;
  platform::ReadTemporaryFile(running.out, &out);
  platform::ReadTemporaryFile(running.err, &err);
  JobSummary summary = ReadJobSummary(err);
  o.settings_changed = summary.settings_changed;
  o.wrong_entries = summary.wrong_entries;
  o.warnings = summary.warnings;
  if (!o.report.empty()) o.errors = ErrorsInReport(o.report);
  std::string error;
  if (running.timed_out || !running.child.exited()) {
    o.verdict = JobOutcome::Verdict::kFailed;
    o.how = running.timed_out
                ? "killed after the time limit of " +
                      DurationText(s_.time_limit)
                : running.child.HowItEnded();
    // Cut short: INIT goes back to what it was; the job stays to be run.
    if (running.state && !running.state->Abandon(&error)) {
      o.how += "; " + error;
    }
  } else {
    int code = running.child.exit_code();
    o.verdict = code == 0 ? JobOutcome::Verdict::kSucceeded
                          : JobOutcome::Verdict::kFailed;
    o.how = "exit code " + std::to_string(code);
    if (running.state) {
      JobRecord record{JobDigest(job.tail), code, o.settings_changed,
                       o.wrong_entries, o.warnings, o.errors};
      if (!running.state->Record(record, &error)) {
        o.how += "; " + error;
      } else {
        auto removal = std::make_unique<Removal>();
        removal->done = removers_.Add(
            [state = *running.state, error = &removal->error] {
              state.RemoveSavedCopy(error);
              return platform::Error();
            });
        removals_.push_back(std::move(removal));
      }
    }
  }
  if (s_.preview) {
    // The preview's run log came on standard output: it goes beside the
    // report, when there is one.
    if (!s_.report_dir.empty()) {
      std::string path = Below(s_.report_dir, job.name + ".log");
      if (Fs().WriteFileAtomic(path, out).ok()) o.run_log = platform::HostPath(path);
    }
  } else {
    o.run_log = summary.run_log;
  }
  if (!o.report.empty() &&
      Fs().GetAttributes(o.report) == platform::kInvalidAttributes) {
    o.report.clear();
  }
  Record(running.job);
}

void Batch::Record(std::size_t i) {
  const JobOutcome& o = outcomes_[i];
  std::string line = "job " + jobs_[i].name + ": " + VerdictText(o);
  if (!o.run_log.empty()) line += "; run log " + o.run_log;
  log_.Line(line);
  progress_->JobEnded(jobs_[i], o, Clock::now());
}

int Batch::Run() {
  if (!log_.open()) {
    Say("cannot write the batch's log " + s_.batch_log + ": nothing was run");
    return -1;
  }
  started_ = TimeText();
  log_.Line(std::string("inilifter ") + kProgramVersion + " batch, " +
            started_ + (s_.preview ? ", preview" : "") + ", " +
            std::to_string(jobs_.size()) + " jobs, " +
            std::to_string(s_.side_by_side) + " side by side");
  for (const BatchJob& job : jobs_) {
    log_.Line("job " + job.name +
              (job.line > 0 ? " (line " + std::to_string(job.line) + ")" : "") +
              ": " + job.tail);
  }
  std::vector<std::size_t> queue;
  std::vector<std::size_t> not_run;  // finished earlier, or cannot run
  for (std::size_t i = 0; i < jobs_.size(); ++i) {
    (NeedsRun(i) ? queue : not_run).push_back(i);
  }
  progress_ = std::make_unique<BatchProgress>(stderr, s_.terminal,
                                              jobs_.size(), Clock::now());
  for (std::size_t i : not_run) Record(i);
  // Jobs that touch one init folder take turns; the first waiting job that
  // shares none with the running ones starts next.
  std::vector<JobFolders> folders(jobs_.size());
  for (std::size_t i : queue) {
    const BatchJob& job = jobs_[i];
    folders[i] = FoldersOfTail(s_.preview && !job.fresh.empty() ? PreviewTail(job)
                                                                : job.tail);
  }
  std::vector<std::unique_ptr<Running>> running;
  std::vector<std::size_t> running_jobs;
  // The next job, made ready while the others run, so that a slot that
  // frees only has to start its child: on a folder of thousands of files,
  // its copy of INIT to go back to takes tens of milliseconds.
  std::unique_ptr<Running> ready;
  // The jobs whose folders are in use: the running ones, the ready one, and
  // `also` (one that ended but is not yet recorded).
  auto busy = [&](std::optional<std::size_t> also = std::nullopt) {
    std::vector<std::size_t> jobs = running_jobs;
    if (ready) jobs.push_back(ready->job);
    if (also) jobs.push_back(*also);
    return jobs;
  };
  // The first waiting job whose folders are free, made ready; null when
  // there is none (or it could not be, its outcome recorded: try again).
  auto prepare_next = [&](const std::vector<std::size_t>& in_use,
                          bool* none) -> std::unique_ptr<Running> {
    *none = false;
    std::size_t w = FirstFree(folders, queue, in_use);
    if (w == queue.size()) {
      *none = true;
      return nullptr;
    }
    std::size_t i = queue[w];
    queue.erase(queue.begin() + static_cast<std::ptrdiff_t>(w));
    std::unique_ptr<Running> r = Prepare(i);
    if (!r) Record(i);
    return r;
  };
  // Starts jobs while a slot is free.
  auto fill = [&](std::optional<std::size_t> also = std::nullopt) {
    while (running.size() < s_.side_by_side) {
      std::unique_ptr<Running> r = std::move(ready);
      if (!r) {
        bool none = false;
        r = prepare_next(busy(also), &none);
        if (none) break;
        if (!r) continue;
      }
      if (!Launch(*r)) {
        Record(r->job);
        continue;
      }
      running_jobs.push_back(r->job);
      running.push_back(std::move(r));
    }
  };
  for (;;) {
    fill();
    if (running.empty()) break;
    while (!ready && !queue.empty()) {
      bool none = false;
      ready = prepare_next(busy(), &none);
      if (none) break;
    }
    progress_->Tick(running.size(), Clock::now());
    std::vector<platform::ChildProcess*> children;
    for (auto& r : running) children.push_back(&r->child);
    std::optional<std::size_t> ended =
        platform::WaitForAny(children, std::chrono::milliseconds(250));
    Clock::time_point now = Clock::now();
    if (!ended) {
      for (auto& r : running) {
        if (!r->timed_out && now - r->started >= s_.time_limit) {
          r->timed_out = true;
          r->child.Kill();
        }
      }
      continue;
    }
    std::unique_ptr<Running> finished = std::move(running[*ended]);
    running.erase(running.begin() + static_cast<std::ptrdiff_t>(*ended));
    running_jobs.erase(running_jobs.begin() +
                       static_cast<std::ptrdiff_t>(*ended));
    // The next job starts before the ended one is recorded, so that its
    // slot does not stand idle while the batch reads the ended job's
    // output and marks it done; the ended job's folders stay in use till
    // then.
    fill(finished->job);
    End(*finished);
  }
  EndRemovals();
  progress_->Finish();
  std::fputs(SummaryTable(jobs_, outcomes_).c_str(), stdout);
  std::fflush(stdout);
  bool all = true;
  for (const JobOutcome& o : outcomes_) {
    all = all && o.verdict == JobOutcome::Verdict::kSucceeded;
  }
  Fs().RemoveFile(s_.turn_lock);
  log_.Line(all ? "every job succeeded" : "not every job succeeded");
  if (!s_.report_dir.empty()) {
    const std::string index = Below(s_.report_dir, "index.html");
    if (Fs().WriteFileAtomic(index, BatchIndexHtml(s_.title, started_, jobs_,
                                                   outcomes_))
            .ok()) {
      log_.Line("summary page: " + platform::HostPath(index));
    } else {
      Say("cannot write " + index);
      all = false;
    }
  }
  Say(std::string("batch: ") +
      (all ? "every job succeeded" : "not every job succeeded") +
      "; batch log: " + platform::HostPath(s_.batch_log));
  return all ? 0 : -1;
}

}  // namespace

int RunBatch(const BatchSettings& settings, const std::vector<BatchJob>& jobs) {
  Batch batch(settings, jobs);
  return batch.Run();
}
