// What a run tells its user when it is done: the verdict, the counts, the
// first warning and error lines, where its run log and backup lie, and its
// text report. The unattended run says it on standard error, the dialog
// shows it in its result window; both take it from one RunSummary, made
// once from the run's events.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Warning and error lines a summary keeps; the rest are in the run log.
inline constexpr std::size_t kSummaryProblemLines = 5;

struct RunSummary {
  bool preview = false;
  int result = 0;  // the conversion's: 0 or -1
  // Why nothing was run (a backup that failed); empty when the run ran.
  std::string refused;
  std::size_t files_copied = 0;
  int settings_changed = 0;  // by the conversion steps, after the copy
  // With a change report: the settings it lists (every change against the
  // INIT folder before the run).
  std::optional<int> report_settings;
  std::size_t warnings = 0;
  std::size_t wrong_entries = 0;
  std::size_t errors = 0;
  // The first warning and error lines, in the order heard.
  std::vector<std::string> first_problems;
  // What kept the progress settings from being carried (nothing converted).
  std::vector<std::string> progress_errors;
  std::string run_log;  // host path; a preview writes none
  bool backup_asked = false;
  std::string backup;  // host path of the backup made, empty when none
  std::string report_text;  // the text report, when one was made
};

// "the run finished successfully", "the run failed (exit code -1)", or a
// preview's "preview: the run would have ...; nothing was changed".
std::string VerdictText(const RunSummary& summary);

// The counts in one sentence, or why nothing was run or converted.
std::string CountsText(const RunSummary& summary);

// The summary's lines as the unattended run says them, in order.
std::vector<std::string> SummaryLines(const RunSummary& summary);
