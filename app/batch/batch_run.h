// A batch: each job a whole unattended run of its command tail, in a child
// process of its own, several side by side. A job's failure, crash or hang
// (past the time limit) ends that job only.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "app/batch/job_list.h"

struct BatchSettings {
  std::string program;      // host path of the inilifter executable
  bool preview = false;     // these three go to every job
  bool backup = false;
  std::string report_dir;   // each job's report goes in here; empty: none
  bool force = false;       // run jobs an earlier batch finished, too
  unsigned side_by_side = 1;
  std::chrono::seconds time_limit{600};
  std::string batch_log;    // path text of the batch's own log
  std::string turn_lock;    // the lock file the jobs take turns at
  std::string title;        // of the summary page: the job list or OUT
  bool terminal = false;    // progress as one updating line
};

// Runs the jobs and returns the exit code: 0 when every job succeeded
// (now or in an earlier batch), else -1.
int RunBatch(const BatchSettings& settings, const std::vector<BatchJob>& jobs);
