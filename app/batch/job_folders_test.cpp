#include "app/batch/job_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::TempDir;

// Two old installations, one also reached through a link, and a line of
// new ones, also reached through a link to their folder.
class JobFoldersTest : public ::testing::Test {
 protected:
  JobFoldersTest() {
    dir_.Write("BK/R1/INIT/a.ini", "[A]\r\n");
    dir_.Write("BK/R2/INIT/a.ini", "[A]\r\n");
    dir_.Write("LINE/N1/INIT/a.ini", "[A]\r\n");
    dir_.Write("LINE/N2/INIT/a.ini", "[A]\r\n");
    fs::create_directory_symlink(P("BK/R1"), P("R1-LINK"));
    fs::create_directory_symlink(P("LINE"), P("LINE-LINK"));
  }
  std::string P(const std::string& relative) const {
    return (fs::path(dir_.path()) / relative).string();
  }
  BatchJob Job(int line, const std::string& tail) const {
    BatchJob job;
    std::string error;
    EXPECT_TRUE(MakeBatchJob(tail, std::to_string(line), &job, &error)) << error;
    job.line = line;
    return job;
  }
  TempDir dir_;
};

// Every spelling of one folder is that folder: another case, "\" or "/",
// a trailing separator, "..", the INIT folder itself, a link.
TEST_F(JobFoldersTest, OneFolderHowEverItIsSpelled) {
  const JobFolders r1 = FoldersOfTail(P("BK/R1") + " | " + P("LINE/N1"));
  ASSERT_FALSE(r1.old_init.empty());
  ASSERT_FALSE(r1.new_init.empty());
  for (const std::string& spelling :
       {P("bk/r1"), P("BK\\R1\\"), P("LINE/../BK/R1"), P("BK/R1/INIT"),
        P("R1-LINK")}) {
    const JobFolders other = FoldersOfTail(spelling + " | " + P("LINE/N2"));
    EXPECT_EQ(other.old_init, r1.old_init) << spelling;
    EXPECT_TRUE(other.Shares(r1)) << spelling;
  }
  const JobFolders r2 = FoldersOfTail(P("BK/R2") + " | " + P("LINE/N2"));
  EXPECT_FALSE(r2.Shares(r1));
  // One job's new installation is another's old one.
  EXPECT_TRUE(FoldersOfTail(P("LINE/N1") + " | " + P("LINE/N2")).Shares(r1));
}

// Jobs that share an init folder take turns; the others start in their
// order past the waiting one.
TEST_F(JobFoldersTest, AJobWaitsOnlyForThoseThatShareAFolder) {
  const std::vector<JobFolders> folders = {
      FoldersOfTail(P("BK/R1") + " | " + P("LINE/N1")),     // 0
      FoldersOfTail(P("R1-LINK") + " | " + P("LINE/N2")),   // 1: old of 0
      FoldersOfTail(P("BK/R2") + " | " + P("LINE/N3")),     // 2
      FoldersOfTail(P("BK/R3") + " | " + P("LINE/N4")),     // 3
  };
  EXPECT_EQ(FirstFree(folders, {0, 1, 2, 3}, {}), 0u);
  EXPECT_EQ(FirstFree(folders, {1, 2, 3}, {0}), 1u);  // job 2
  EXPECT_EQ(FirstFree(folders, {1, 3}, {0, 2}), 1u);  // job 3
  EXPECT_EQ(FirstFree(folders, {1}, {0, 2, 3}), 1u);  // none
  EXPECT_EQ(FirstFree(folders, {1}, {2, 3}), 0u);     // 0 ended
}

// Two jobs with one new installation are refused, however it is spelled;
// the error names both lines.
TEST_F(JobFoldersTest, OneNewInstallationTwiceIsRefused) {
  std::string error;
  EXPECT_TRUE(RefuseSharedNewInstallations(
      {Job(1, P("BK/R1") + " | " + P("LINE/N1")),
       Job(2, P("BK/R1") + " | " + P("LINE/N2"))},
      &error))
      << error;
  for (const std::string& spelling :
       {P("LINE-LINK/N1"), P("LINE/N1/INIT"), P("LINE/X/../N1")}) {
    error.clear();
    EXPECT_FALSE(RefuseSharedNewInstallations(
        {Job(1, P("BK/R1") + " | " + P("LINE/N1")),
         Job(3, P("BK/R2") + " | " + spelling)},
        &error))
        << spelling;
    EXPECT_EQ(error, "line 3: the new installation " + spelling +
                         " is the one of line 1 (" + P("LINE/N1") +
                         "), where it really lies")
        << spelling;
  }
}

}  // namespace
