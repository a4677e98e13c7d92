/*
 * Tests --prepare planning, refusals and copying. The first two tests check plain path strings and
 * create no files. The third builds a fresh installation and a leftover partial copy in a TempDir.
 * It then runs DropPartialCopy, MakeFreshCopy twice and PreviewTail in that order, checking the
 * disk after each step.
 */
#include "app/batch/prepare.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::HostFileContents;
using platform::testing::TempDir;

TEST(PlanPrepare, OneJobPerBackupIntoAFolderNamedLikeIt) {
  std::vector<BatchJob> jobs;
  std::string error;
  // The second backup uses forward slashes and ends in a separator. Its name still comes out as
  // "Robot 2", and its target still uses backslashes.
  ASSERT_TRUE(PlanPrepare("C:\\FRESH", "C:\\LINE4",
                          {"C:\\BK\\R1", "/srv/bk/Robot 2/"}, &jobs, &error))
      << error;
  ASSERT_EQ(jobs.size(), 2u);
  EXPECT_EQ(jobs[0].tail, "C:\\BK\\R1 | C:\\LINE4\\R1");
  EXPECT_EQ(jobs[0].new_installation, "C:\\LINE4\\R1");
  EXPECT_EQ(jobs[0].fresh, "C:\\FRESH");
  EXPECT_EQ(jobs[1].tail, "/srv/bk/Robot 2/ | C:\\LINE4\\Robot 2");
  EXPECT_EQ(jobs[1].name, "Robot_2");
  // C:\LINE4\R1 does not exist, so the preview runs into the fresh installation instead.
  EXPECT_EQ(PreviewTail(jobs[0]), "C:\\BK\\R1 | C:\\FRESH");
}

TEST(PlanPrepare, RefusesBeforeAnythingIsMade) {
  struct Case {
    std::vector<std::string> backups;
    const char* error;
  } cases[] = {
      {{"C:\\BK\\R1", "D:\\other\\r1\\"}, "two backups are named r1"},
      {{"C:\\"}, "has no name of its own"},
      {{"C:\\BK\\.."}, "has no name of its own"},
      {{"C:\\BK\\a|b"}, "has a \"|\" in its name"},
      {{}, "no backup given"},
  };
  for (const Case& c : cases) {
    std::vector<BatchJob> jobs;
    std::string error;
    EXPECT_FALSE(PlanPrepare("C:\\FRESH", "C:\\OUT", c.backups, &jobs, &error));
    EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
}

// The copy appears under its name only once whole: a half-made one left by
// an interrupted batch is removed, never taken for the copy.
TEST(MakeFreshCopy, AppearsWholeOrNotAtAll) {
  TempDir dir;
  dir.Write("fresh/INIT/a.ini", "[A]\r\n");
  dir.Write("fresh/INIT/sub/b.ini", "[B]\r\n");
  // A half-written leftover from an interrupted batch, which must not survive.
  dir.Write("out/R1.inilifter-partial/INIT/a.ini", "half");
  std::vector<BatchJob> jobs;
  std::string error;
  ASSERT_TRUE(PlanPrepare(dir.path() + "/fresh", dir.path() + "/out",
                          {"/bk/R1"}, &jobs, &error));
  ASSERT_TRUE(DropPartialCopy(jobs[0], &error)) << error;
  EXPECT_FALSE(fs::exists(dir.path() + "/out/R1.inilifter-partial"));
  ASSERT_TRUE(MakeFreshCopy(jobs[0], &error)) << error;
  EXPECT_EQ(HostFileContents(dir.path() + "/out/R1/INIT/sub/b.ini"), "[B]\r\n");
  // The partial copy was renamed away, not left beside the finished one.
  EXPECT_FALSE(fs::exists(dir.path() + "/out/R1.inilifter-partial"));
  // Made already: left as it is.
  dir.Write("out/R1/INIT/a.ini", "converted");
  ASSERT_TRUE(MakeFreshCopy(jobs[0], &error));
  EXPECT_EQ(HostFileContents(dir.path() + "/out/R1/INIT/a.ini"), "converted");
  // Once the copy exists, the preview runs the job's real tail.
  EXPECT_EQ(PreviewTail(jobs[0]), jobs[0].tail);
}

}  // namespace
