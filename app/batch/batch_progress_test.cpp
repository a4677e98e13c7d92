/*
 * Tests what a batch shows while it runs and at its end, and the reading of a job's summary lines.
 * Output goes to a temporary stream and is read back whole by Shown, so each test checks the exact
 * bytes written. Job and Ended build the smallest BatchJob and JobOutcome the checks need.
 */
#include "app/batch/batch_progress.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "app/batch/job_summary.h"
#include "platform/temp_stream.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::seconds;

BatchJob Job(const char* name) {
  BatchJob job;
  job.name = name;
  return job;
}

JobOutcome Ended(JobOutcome::Verdict verdict, const char* how = "") {
  JobOutcome outcome;
  outcome.verdict = verdict;
  outcome.how = how;
  return outcome;
}

std::string Shown(std::FILE* stream) {
  std::string bytes;
  EXPECT_TRUE(platform::ReadTemporaryFile(stream, &bytes));
  return bytes;
}

TEST(BatchProgress, ATerminalSeesOneLineUpdatedWithTheTimeLeft) {
  std::FILE* out = platform::OpenTemporaryStream();
  // With a zero start, each later time is just the start plus the seconds given.
  Clock::time_point start{};
  BatchProgress progress(out, true, 4, start);
  // Before any job has ended there is no rate to estimate from.
  EXPECT_EQ(progress.StatusLine(2, start + seconds(1)),
            "inilifter: batch: 0/4 done, 0 failed, 2 running, "
            "time left: not known yet");
  progress.JobEnded(Job("a"), Ended(JobOutcome::Verdict::kSucceeded),
                    start + seconds(10));
  progress.JobEnded(Job("b"), Ended(JobOutcome::Verdict::kFailed, "exit code -1"),
                    start + seconds(20));
  // Two done in 20 s: the two left take about as long again.
  EXPECT_EQ(progress.StatusLine(2, start + seconds(20)),
            "inilifter: batch: 2/4 done, 1 failed, 2 running, about 20 s left");
  // At 150 s, with 2 of 4 done and 2 run here, the estimate is (150 * 2 + 2 - 1) / 2 = 150 s,
  // shown as 2 min 30 s.
  progress.Tick(1, start + seconds(150));
  progress.Finish();
  const std::string shown = Shown(out);
  // Every draw begins with a carriage return and only Finish writes a newline, so the one newline
  // is the last byte.
  EXPECT_EQ(shown.find('\n'), shown.size() - 1) << shown;  // one line
  EXPECT_NE(shown.find("\rinilifter: batch: 2/4 done, 1 failed, 1 running, "
                       "about 2 min 30 s left\n"),
            std::string::npos)
      << shown;
  std::fclose(out);
}

TEST(BatchProgress, ElsewhereEachFinishedJobHasItsLine) {
  std::FILE* out = platform::OpenTemporaryStream();
  Clock::time_point start{};
  BatchProgress progress(out, false, 3, start);
  // Away from a terminal a tick prints nothing; it only sets the running count.
  progress.Tick(2, start);
  JobOutcome earlier = Ended(JobOutcome::Verdict::kSucceeded);
  earlier.earlier = true;
  // A job finished earlier counts as done and shows ", earlier" after its verdict.
  progress.JobEnded(Job("1-R1"), earlier, start);
  progress.JobEnded(Job("2-R2"),
                    Ended(JobOutcome::Verdict::kFailed, "killed after the time limit of 10 s"),
                    start + seconds(10));
  // A job not run counts as done and failed, and its line shows the how text after "not run:".
  progress.JobEnded(Job("3-R3"), Ended(JobOutcome::Verdict::kNotRun, "cannot start x"),
                    start + seconds(10));
  progress.Finish();
  EXPECT_EQ(Shown(out),
            "inilifter: job 1/3 1-R1: succeeded, earlier\n"
            "inilifter: job 2/3 2-R2: failed (killed after the time limit of 10 s)\n"
            "inilifter: job 3/3 3-R3: not run: cannot start x\n");
  std::fclose(out);
}

TEST(DurationText, ReadsAsPeopleSayIt) {
  EXPECT_EQ(DurationText(seconds(0)), "0 s");
  EXPECT_EQ(DurationText(seconds(59)), "59 s");
  // From one minute on, the seconds are shown even when they are zero.
  EXPECT_EQ(DurationText(seconds(60)), "1 min 0 s");
  EXPECT_EQ(DurationText(seconds(3599)), "59 min 59 s");
  // 3900 s is 1 h and 5 min; the minutes get a leading zero and the seconds are dropped.
  EXPECT_EQ(DurationText(seconds(3900)), "1 h 05 min");
}

TEST(SummaryTable, OneAlignedRowPerJobWithUnknownNumbersAsDashes) {
  JobOutcome good = Ended(JobOutcome::Verdict::kSucceeded);
  good.settings_changed = 32;
  good.wrong_entries = 0;
  good.warnings = 1;
  good.errors = 0;
  JobOutcome bad = Ended(JobOutcome::Verdict::kFailed, "exit code -1");
  bad.settings_changed = 4;
  bad.wrong_entries = 12;
  bad.warnings = 0;
  // The count columns are right-aligned to their headings' widths, and the job and verdict columns
  // are padded to their longest cell. The errors of the bad outcome stay -1 and show as a dash.
  EXPECT_EQ(SummaryTable({Job("1-R1"), Job("12-Robot-7")}, {good, bad}),
            "job         verdict                settings changed  wrong entries  warnings  errors\n"
            "1-R1        succeeded                            32              0         1       0\n"
            "12-Robot-7  failed (exit code -1)                 4             12         0       -\n");
}

TEST(ReadJobSummary, TakesTheCountsAndTheRunLogFromTheSummaryLines) {
  // Only the summary lines count: the number in the copy step's warning line is not taken, and
  // CRLF endings read like LF.
  JobSummary summary = ReadJobSummary(
      "inilifter: COPY_OLD_FILES: warning: 3 settings in a file name\n"
      "inilifter: the run failed (exit code -1)\r\n"
      "inilifter: 3 files copied, 1 setting changed by the conversion steps, "
      "12 warnings, 1 wrong entry\r\n"
      "inilifter: run log: /srv/c/NEW/Log/inilifter.log\n");
  // The count comes from "changed by the conversion steps", here 1, written in the singular.
  EXPECT_EQ(summary.settings_changed, 1);
  EXPECT_EQ(summary.warnings, 12);
  EXPECT_EQ(summary.wrong_entries, 1);
  EXPECT_EQ(summary.run_log, "/srv/c/NEW/Log/inilifter.log");

  // With a report, the settings it lists.
  JobSummary reported = ReadJobSummary(
      "inilifter: 3 files copied, 32 settings changed, as the report lists "
      "them, 0 warnings, 2 wrong entries\n");
  // When a report lists the settings, the "as the report lists them" wording gives the count, here
  // 32.
  EXPECT_EQ(reported.settings_changed, 32);
  EXPECT_EQ(reported.warnings, 0);
  EXPECT_EQ(reported.wrong_entries, 2);

  JobSummary none = ReadJobSummary(
      "inilifter: the progress settings could not be carried, nothing was "
      "converted: x\ninilifter: run log: on standard output (a preview "
      "writes none)\n");
  // With no counts line every number stays -1, and a run log said to be on standard output gives
  // no path.
  EXPECT_EQ(none.settings_changed, -1);
  EXPECT_EQ(none.warnings, -1);
  EXPECT_EQ(none.run_log, "");
}

}  // namespace
