/*
 * Turns a RunSummary into the lines a finished run reports: a verdict, one sentence of counts,
 * then where the run log and backup lie. SummaryLines joins the first two texts with those
 * location lines.
 */
#include "app/report/run_summary.h"

namespace {

// The singular is used only for exactly one: "1 file", but "0 files".
std::string Count(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string VerdictText(const RunSummary& summary) {
  // Any nonzero result reads as the -1 failure.
  const char* outcome = summary.result == 0 ? "finished successfully"
                                            : "failed (exit code -1)";
  if (summary.preview) {
    return std::string("preview: the run would have ") + outcome +
           "; nothing was changed";
  }
  return std::string("the run ") + outcome;
}

std::string CountsText(const RunSummary& summary) {
  // A refusal, and failing that progress errors, replaces the counts entirely.
  if (!summary.refused.empty()) return summary.refused;
  if (!summary.progress_errors.empty()) {
    std::string texts;
    for (const std::string& text : summary.progress_errors) texts += text;
    return "the progress settings could not be carried, nothing was "
           "converted: " +
           texts;
  }
  // With a report, the settings it lists; without one, only what the
  // conversion steps wrote after the copy, which costs no read of the
  // copied files.
  std::string settings =
      summary.report_settings
          ? Count(static_cast<std::size_t>(*summary.report_settings),
                  "setting", "settings") +
                " changed, as the report lists them, "
          : Count(static_cast<std::size_t>(summary.settings_changed),
                  "setting", "settings") +
                " changed by the conversion steps, ";
  // For example, 3 files, a report of 1 setting, 0 warnings and 2 wrong entries give "3 files
  // copied, 1 setting changed, as the report lists them, 0 warnings, 2 wrong entries".
  return Count(summary.files_copied, "file", "files") + " copied, " +
         settings +
         Count(summary.warnings, "warning", "warnings") + ", " +
         Count(summary.wrong_entries, "wrong entry", "wrong entries");
}

std::vector<std::string> SummaryLines(const RunSummary& summary) {
  std::vector<std::string> lines = {VerdictText(summary), CountsText(summary)};
  lines.push_back(summary.preview
                      ? "run log: on standard output (a preview writes none)"
                      : "run log: " + summary.run_log);
  // The backup line appears only when a backup was asked for, so the summary has three or four
  // lines.
  if (summary.backup_asked) {
    lines.push_back(summary.preview ? "backup: none in a preview"
                                    : "backup: " + summary.backup);
  }
  return lines;
}
