/*
 * Turns job outcomes into the texts a batch shows: verdict and duration wording, a terminal's
 * status line, per-job lines and the final summary table. BatchProgress counts done, failed and
 * running jobs as JobEnded and Tick are called. On a terminal each call redraws one line in place
 * after a carriage return; elsewhere only JobEnded prints, one line per job. Finish ends a drawn
 * terminal line with a newline, so it belongs after the last update.
 */
#include "app/batch/batch_progress.h"

#include <algorithm>

namespace {

// Counts use -1 for not known; any negative number shows as a dash.
std::string Number(int n) { return n < 0 ? "-" : std::to_string(n); }

// Pads with spaces on the left when right-aligned, otherwise on the right. Text already as wide as
// `width` or wider is returned whole, never cut.
std::string Padded(const std::string& text, std::size_t width, bool right) {
  if (text.size() >= width) return text;
  std::string pad(width - text.size(), ' ');
  return right ? pad + text : text + pad;
}

}  // namespace

std::string VerdictText(const JobOutcome& outcome) {
  std::string text;
  switch (outcome.verdict) {
    case JobOutcome::Verdict::kSucceeded: text = "succeeded"; break;
    case JobOutcome::Verdict::kFailed:
      text = "failed" + (outcome.how.empty() ? "" : " (" + outcome.how + ")");
      break;
    // Not-run texts return at once, so the ", earlier" suffix is never added to them.
    case JobOutcome::Verdict::kNotRun: return "not run: " + outcome.how;
  }
  return outcome.earlier ? text + ", earlier" : text;
}

std::string DurationText(std::chrono::seconds duration) {
  // A negative duration counts as zero.
  long long s = std::max<long long>(0, duration.count());
  if (s < 60) return std::to_string(s) + " s";
  if (s < 3600) {
    return std::to_string(s / 60) + " min " + std::to_string(s % 60) + " s";
  }
  // Hours drop the seconds and pad the minutes to two digits: 3900 s gives 1 h 05 min.
  long long minutes = (s % 3600) / 60;
  return std::to_string(s / 3600) + " h " + (minutes < 10 ? "0" : "") +
         std::to_string(minutes) + " min";
}

BatchProgress::BatchProgress(std::FILE* out, bool terminal, std::size_t total,
                             Clock::time_point start)
    : out_(out), terminal_(terminal), total_(total), start_(start) {}

std::string BatchProgress::StatusLine(std::size_t running,
                                      Clock::time_point now) const {
  std::string line = "inilifter: batch: " + std::to_string(done_) + "/" +
                     std::to_string(total_) + " done, " +
                     std::to_string(failed_) + " failed, " +
                     std::to_string(running) + " running, ";
  std::size_t left = total_ - done_;
  if (left == 0) return line + "finished";
  // With no job finished by this batch there is no rate yet. Jobs skipped as done earlier raise
  // done_ but not run_here_.
  if (run_here_ == 0) return line + "time left: not known yet";
  // Jobs run side by side finish at the rate seen so far.
  auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(now - start_);
  // Elapsed time times jobs left, divided by jobs run here, rounded up. For example, 20 s elapsed,
  // 2 left and 2 run gives (40 + 2 - 1) / 2 = 20 s.
  auto estimate = std::chrono::seconds(
      (elapsed.count() * static_cast<long long>(left) +
       static_cast<long long>(run_here_) - 1) /
      static_cast<long long>(run_here_));
  return line + "about " + DurationText(estimate) + " left";
}

void BatchProgress::Draw(const std::string& line) {
  // Blanks over what is left of a longer line: no control sequences, which
  // not every console understands.
  std::string shown = "\r" + line;
  // drawn_ is the last drawn line's length; a shorter line is followed by the difference in
  // spaces.
  if (line.size() < drawn_) shown += std::string(drawn_ - line.size(), ' ');
  std::fputs(shown.c_str(), out_);
  std::fflush(out_);
  drawn_ = line.size();
}

void BatchProgress::JobEnded(const BatchJob& job, const JobOutcome& outcome,
                             Clock::time_point now) {
  ++done_;
  if (!outcome.earlier) ++run_here_;
  // Only a job this batch started was counted among the running ones. The guard keeps the unsigned
  // count from wrapping below zero.
  bool ran = !outcome.earlier && outcome.verdict != JobOutcome::Verdict::kNotRun;
  if (ran && running_ > 0) --running_;
  // Jobs not run count as failed too.
  if (outcome.verdict != JobOutcome::Verdict::kSucceeded) ++failed_;
  if (terminal_) {
    Draw(StatusLine(running_, now));
    return;
  }
  std::fprintf(out_, "inilifter: job %zu/%zu %s: %s\n", done_, total_,
               job.name.c_str(), VerdictText(outcome).c_str());
  std::fflush(out_);
}

void BatchProgress::Tick(std::size_t running, Clock::time_point now) {
  running_ = running;
  if (terminal_) Draw(StatusLine(running, now));
}

void BatchProgress::Finish() {
  // If nothing was drawn on the terminal, no newline is written.
  if (terminal_ && drawn_ > 0) {
    std::fputc('\n', out_);
    std::fflush(out_);
    drawn_ = 0;
  }
}

std::string SummaryTable(const std::vector<BatchJob>& jobs,
                         const std::vector<JobOutcome>& outcomes) {
  const std::vector<std::string> head = {"job",      "verdict",
                                         "settings changed", "wrong entries",
                                         "warnings", "errors"};
  std::vector<std::vector<std::string>> rows;
  // Rows stop at the shorter of the two lists.
  for (std::size_t i = 0; i < jobs.size() && i < outcomes.size(); ++i) {
    const JobOutcome& o = outcomes[i];
    rows.push_back({jobs[i].name, VerdictText(o), Number(o.settings_changed),
                    Number(o.wrong_entries), Number(o.warnings),
                    Number(o.errors)});
  }
  // Each column is as wide as its widest cell or heading.
  std::vector<std::size_t> width(head.size());
  for (std::size_t c = 0; c < head.size(); ++c) {
    width[c] = head[c].size();
    for (const auto& row : rows) width[c] = std::max(width[c], row[c].size());
  }
  auto line = [&](const std::vector<std::string>& cells) {
    std::string text;
    for (std::size_t c = 0; c < cells.size(); ++c) {
      if (c > 0) text += "  ";
      // Columns from the third on hold numbers and are right-aligned; the job and verdict columns
      // are left-aligned.
      text += Padded(cells[c], width[c], c >= 2);
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text + "\n";
  };
  std::string table = line(head);
  for (const auto& row : rows) table += line(row);
  return table;
}
