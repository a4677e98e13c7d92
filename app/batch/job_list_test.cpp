/*
 * Tests the job list parser on mixed line endings, blank, indented and comment lines, and on one
 * refusal for each kind of bad line. It also tests the file-name helpers. Expected names join the
 * line number with the new installation's last component, and errors are matched only by how they
 * start.
 */
#include "app/batch/job_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(ReadJobList, TakesTailsAndSkipsBlankAndCommentLines) {
  std::vector<BatchJob> jobs;
  std::string error;
  ASSERT_TRUE(ReadJobList("# line 4, Dec 12\n"
                          "\n"
                          "C:\\Backups\\R1 | C:\\Line4\\R1\r\n"
                          "   \t\n"
                          "  C:\\Backups\\R2|C:\\Line4\\R2\\ | v1  \n"
                          "/srv/r3 | /srv/new/r 3",
                          &jobs, &error))
      << error;
  ASSERT_EQ(jobs.size(), 3u);
  EXPECT_EQ(jobs[0].line, 3);
  EXPECT_EQ(jobs[0].tail, "C:\\Backups\\R1 | C:\\Line4\\R1");
  EXPECT_EQ(jobs[0].new_installation, "C:\\Line4\\R1");
  EXPECT_EQ(jobs[0].name, "3-R1");
  EXPECT_EQ(jobs[1].line, 5);
  EXPECT_EQ(jobs[1].tail, "C:\\Backups\\R2|C:\\Line4\\R2\\ | v1");
  // The new installation keeps its trailing separator, yet the name below is still "R2", since
  // LastComponent drops trailing separators.
  EXPECT_EQ(jobs[1].new_installation, "C:\\Line4\\R2\\");
  EXPECT_EQ(jobs[1].name, "5-R2");
  EXPECT_EQ(jobs[2].name, "6-r_3");
}

// Each bad line is refused with its number, whatever lines come before.
TEST(ReadJobList, RefusesABadLineByItsNumber) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"a | b\nno separator here\n", "line 2: no \"|\" between"},
      {"# c\n | C:\\New\n", "line 2: the old installation is missing"},
      {"C:\\Old |   \n", "line 1: the new installation is missing"},
      {"a | b | V2\n", "line 1: after the new installation only"},
      {"a | b | V1 | x\n", "line 1: after the new installation only"},
      {"a | b |\n", "line 1: after the new installation only"},
      {"a | C:\\New\nc | c:/new/\n", "line 2: the new installation c:/new/ is "
                                    "named by an earlier line too"},
      {"# nothing\n\n", "the job list names no job"},
  };
  for (const Case& c : cases) {
    std::vector<BatchJob> jobs;
    std::string error;
    EXPECT_FALSE(ReadJobList(c.text, &jobs, &error)) << c.text;
    // starts_with lets each message carry more text after the part checked.
    EXPECT_TRUE(error.starts_with(c.error)) << c.text << " -> " << error;
  }
}

TEST(FileNameOf, KeepsOnlyWhatEveryFileSystemTakes) {
  EXPECT_EQ(FileNameOf("R1-cell_4.old"), "R1-cell_4.old");
  // Each of the nine characters outside the kept set becomes one "_": the space, "/", "\", ":",
  // "*", the quote, "<", ">" and "|".
  EXPECT_EQ(FileNameOf("a b/c\\d:e*\"<>|"), "a_b_c_d_e_____");
  EXPECT_EQ(FileNameOf(".."), "_..");
  EXPECT_EQ(FileNameOf(""), "_");
  // Both trailing separators are stripped before the last component is taken.
  EXPECT_EQ(LastComponent("C:\\Line4\\R2\\\\"), "R2");
  // The colon separates, leaving nothing after it.
  EXPECT_EQ(LastComponent("C:"), "");
  EXPECT_EQ(LastComponent("/srv/r3/"), "r3");
}

}  // namespace
