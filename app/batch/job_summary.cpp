/*
 * Pulls a run's counts and run-log path out of its standard error, and an error count out of its
 * JSON change report. ReadJobSummary splits the text into lines and keeps only those that start
 * with the prefix. Among them it takes the run-log path, and it spots the summary line by its "
 * copied, " and " changed" markers. NumberBefore reads each count from the digits just before a
 * word. ErrorsInReport prefers the report's totals.errors and falls back to the length of its
 * errors array.
 */
#include "app/batch/job_summary.h"

#include <nlohmann/json.hpp>

#include <cstdlib>

#include "platform/file_system.h"

namespace {

constexpr std::string_view kPrefix = "inilifter: ";

// The number that stands right before `word` in `line` ("24 settings"), or
// -1.
int NumberBefore(std::string_view line, std::string_view word) {
  std::size_t at = line.find(word);
  // Only the first occurrence of `word` is looked at, and it must have a space before it, with
  // room for at least one digit ahead of that space.
  if (at == std::string_view::npos || at < 2 || line[at - 1] != ' ') return -1;
  std::size_t end = at - 1;
  std::size_t begin = end;
  while (begin > 0 && line[begin - 1] >= '0' && line[begin - 1] <= '9') --begin;
  // No digits gives -1, and so do more than 9 digits, which keeps atoi inside int range. Example:
  // "24 settings" with "setting": at=3, end=2, begin walks back to 0, so the result is "24",
  // giving 24.
  if (begin == end || end - begin > 9) return -1;
  return std::atoi(std::string(line.substr(begin, end - begin)).c_str());
}

}  // namespace

JobSummary ReadJobSummary(std::string_view standard_error) {
  JobSummary summary;
  while (!standard_error.empty()) {
    std::size_t end = standard_error.find('\n');
    std::string_view line = standard_error.substr(0, end);
    // Without a newline the whole rest is consumed, which ends the loop.
    standard_error.remove_prefix(end == std::string_view::npos
                                     ? standard_error.size()
                                     : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.starts_with(kPrefix)) continue;
    line.remove_prefix(kPrefix.size());
    if (line.starts_with("run log: ")) {
      std::string_view path = line.substr(9);
      // A log sent to standard output names no path, so run_log stays empty.
      if (!path.starts_with("on standard output")) summary.run_log = path;
    } else if (line.find(" copied, ") != std::string_view::npos &&
               line.find(" changed") != std::string_view::npos) {
      // The stems match both singular and plural ("setting"/"settings", "wrong entr" for
      // entry/entries). A count that is not found stays -1.
      summary.settings_changed = NumberBefore(line, "setting");
      summary.warnings = NumberBefore(line, "warning");
      summary.wrong_entries = NumberBefore(line, "wrong entr");
    }
  }
  return summary;
}

int ErrorsInReport(const std::string& report) {
  std::string text;
  if (!platform::Fs().ReadFile(report, &text).ok()) return -1;
  nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded() || !json.is_object()) return -1;
  auto totals = json.find("totals");
  if (totals != json.end() && totals->is_object()) {
    auto counted = totals->find("errors");
    if (counted != totals->end() && counted->is_number_integer()) {
      return counted->get<int>();
    }
  }
  auto errors = json.find("errors");
  if (errors == json.end() || !errors->is_array()) return -1;
  return static_cast<int>(errors->size());
}
