// What a finished job's run tells the batch: read from the summary the
// program writes on standard error, and from its report.
#pragma once

#include <string>
#include <string_view>

struct JobSummary {
  int settings_changed = -1;  // -1: not told
  int wrong_entries = -1;
  int warnings = -1;
  std::string run_log;  // host path the run named, empty when none
};

// Reads the lines "inilifter: N files copied, N settings changed by the
// conversion steps (or: as the report lists them), N warnings, N wrong
// entries" and "inilifter: run log: PATH" out of a run's standard error.
JobSummary ReadJobSummary(std::string_view standard_error);

// The number of errors a JSON change report counts (its totals, else its
// list); -1 when it cannot be read.
int ErrorsInReport(const std::string& report);
