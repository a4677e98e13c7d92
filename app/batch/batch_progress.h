// What a batch shows while it runs and when it ends: on a terminal one line
// that updates (jobs done / total, failures so far, time left); elsewhere
// one line per finished job; at the end a table of every job.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <string>
#include <vector>

#include "app/batch/job_list.h"

struct JobOutcome {
  enum class Verdict { kSucceeded, kFailed, kNotRun };
  Verdict verdict = Verdict::kNotRun;
  bool earlier = false;      // finished by an earlier batch, skipped now
  std::string how;           // how it ended: "exit code -1", "killed after 600 s"
  int settings_changed = -1;  // -1: not known
  int wrong_entries = -1;
  int warnings = -1;
  int errors = -1;
  std::string run_log;  // host path, empty when none was written
  std::string report;   // path text of its report, empty when none
};

// "succeeded", "failed (exit code -1)", "not run: why", "succeeded earlier".
std::string VerdictText(const JobOutcome& outcome);

class BatchProgress {
 public:
  using Clock = std::chrono::steady_clock;

  // Shows on `out`; `terminal`: one updating line instead of a line per
  // job, of `total`.
  BatchProgress(std::FILE* out, bool terminal, std::size_t total,
                Clock::time_point start);

  void JobEnded(const BatchJob& job, const JobOutcome& outcome,
                Clock::time_point now);
  // Redraws the terminal's line (the time left changes as time passes).
  void Tick(std::size_t running, Clock::time_point now);
  // Ends the updating line.
  void Finish();

  // The line a terminal shows.
  std::string StatusLine(std::size_t running, Clock::time_point now) const;

 private:
  void Draw(const std::string& line);

  std::FILE* out_;
  bool terminal_;
  std::size_t total_;
  std::size_t done_ = 0;
  std::size_t run_here_ = 0;  // finished by this batch
  std::size_t failed_ = 0;
  std::size_t running_ = 0;
  Clock::time_point start_;
  std::size_t drawn_ = 0;  // length of the line on the terminal
};

// A duration for people: "45 s", "3 min 20 s", "1 h 05 min".
std::string DurationText(std::chrono::seconds duration);

// The table at the end: job, verdict, settings changed, wrong entries,
// warnings, errors; a number not known shows as "-".
std::string SummaryTable(const std::vector<BatchJob>& jobs,
                         const std::vector<JobOutcome>& outcomes);
