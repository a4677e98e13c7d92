/*
 * Tests the batch index page and its two escaping helpers. HtmlEscaped must turn markup characters
 * into entities while leaving backslashes and spaces alone. FileUrl must percent-encode every byte
 * but the listed safe ones. BatchIndexHtml must give one table row per job, and no job name or
 * tail may come out as markup.
 */
#include "app/batch/batch_index.h"

#include <gtest/gtest.h>

namespace {

TEST(HtmlEscaped, LeavesNoMarkupInText) {
  EXPECT_EQ(HtmlEscaped("a<b>&\"c\"'d'"), "a&lt;b&gt;&amp;&quot;c&quot;&#39;d&#39;");
  EXPECT_EQ(HtmlEscaped("C:\\Line 4\\R1"), "C:\\Line 4\\R1");
}

TEST(FileUrl, EncodesEverythingButTheSafeBytes) {
  EXPECT_EQ(FileUrl("/srv/c/LINE/R1/Log/inilifter.log"),
            "file:///srv/c/LINE/R1/Log/inilifter.log");
  // A Windows path gains a third slash after "file:", its backslashes become slashes, and the
  // space and "#" become %20 and %23.
  EXPECT_EQ(FileUrl("C:\\Line 4\\R#1\\Log\\inilifter.log"),
            "file:///C:/Line%204/R%231/Log/inilifter.log");
  EXPECT_EQ(FileUrl("/a/\"><script>"), "file:///a/%22%3E%3Cscript%3E");
  // Each byte of a multi-byte UTF-8 character is encoded on its own, in upper-case hex.
  EXPECT_EQ(FileUrl("/x/\xc3\xa4"), "file:///x/%C3%A4");
}

// Each job's row: its verdict and counts, a link to its report beside the
// page and to its run log; a name or tail that looks like markup stays text.
TEST(BatchIndexHtml, OneRowPerJobWithItsLinks) {
  BatchJob good;
  good.name = "2-R1";
  good.tail = "C:\\BK\\R1 | C:\\LINE\\R1";
  BatchJob odd;
  odd.name = "3-<b>x</b>";
  odd.tail = "C:\\BK\\<script>alert(1)</script> | C:\\L";
  JobOutcome ok;
  ok.verdict = JobOutcome::Verdict::kSucceeded;
  ok.settings_changed = 24;
  ok.wrong_entries = 0;
  ok.warnings = 1;
  ok.errors = 0;
  ok.report = "/srv/reports/2-R1.json";
  ok.run_log = "/srv/c/LINE/R1/Log/inilifter.log";
  JobOutcome bad;
  bad.verdict = JobOutcome::Verdict::kFailed;
  bad.how = "exit code -1";
  std::string html =
      BatchIndexHtml("line4.jobs", "20261213-170320", {good, odd}, {ok, bad});
  EXPECT_TRUE(html.starts_with("<!DOCTYPE html>\n")) << html;
  // Only one of the two outcomes is kSucceeded, so the page counts 1 job not succeeded.
  EXPECT_NE(html.find("<p>20261213-170320: 2 jobs, 1 not succeeded.</p>"),
            std::string::npos);
  // The report link holds only the file name, because the page lies in the report folder. The run
  // log link is its file URL, with the host path as the link text.
  EXPECT_NE(html.find("<tr class=\"ok\"><td>2-R1</td><td><code>C:\\BK\\R1 | "
                      "C:\\LINE\\R1</code></td><td>succeeded</td>"
                      "<td class=\"n\">24</td><td class=\"n\">0</td>"
                      "<td class=\"n\">1</td><td class=\"n\">0</td>"
                      "<td><a href=\"2-R1.json\">2-R1.json</a></td>"
                      "<td><a href=\"file:///srv/c/LINE/R1/Log/inilifter.log\">"
                      "/srv/c/LINE/R1/Log/inilifter.log</a></td></tr>"),
            std::string::npos)
      << html;
  EXPECT_NE(html.find("<tr class=\"failed\"><td>3-&lt;b&gt;x&lt;/b&gt;</td>"),
            std::string::npos)
      << html;
  // No tag from the names or tails may survive anywhere on the page, not even inside a cell.
  EXPECT_EQ(html.find("<script>"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  // A failed job shows its how text in parentheses, and each number not known as a dash.
  EXPECT_NE(html.find("<td>failed (exit code -1)</td><td class=\"n\">-</td>"),
            std::string::npos);
}

}  // namespace
