#include "app/batch/job_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "platform/testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::HostFileContents;
using platform::testing::TempDir;

TEST(JobDigest, IgnoresBlanksAroundFieldsOnly) {
  EXPECT_EQ(JobDigest("C:\\A | C:\\B"), JobDigest("C:\\A|C:\\B"));
  EXPECT_EQ(JobDigest("C:\\A|C:\\B|V1"), JobDigest(" C:\\A | C:\\B | V1 "));
  EXPECT_NE(JobDigest("C:\\A|C:\\B"), JobDigest("C:\\A|C:\\B|V1"));
  EXPECT_NE(JobDigest("C:\\A|C:\\B"), JobDigest("C:\\A|C:\\C"));
  EXPECT_NE(JobDigest("C:\\A B|C:\\C"), JobDigest("C:\\AB|C:\\C"));
}

TEST(JobRecord, ReadsBackWhatItWrote) {
  JobRecord record{"00ff", -1, 24, 2, 1, 3};
  std::optional<JobRecord> back = JobRecord::Parse(record.Text());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Text(), record.Text());
  EXPECT_FALSE(JobRecord::Parse("exit_code=0\n"));           // no digest
  EXPECT_FALSE(JobRecord::Parse("digest=1\n"));              // no exit code
  EXPECT_FALSE(JobRecord::Parse("digest=1\nexit_code=0x\n"));
  EXPECT_FALSE(JobRecord::Parse("digest=1\nexit_code\n"));
}

// An installation with an INIT folder of two files, one in a subfolder.
class JobStateTest : public ::testing::Test {
 protected:
  JobStateTest() {
    dir_.Write("NEW/INIT/a.ini", "[A]\r\nK=before\r\n");
    dir_.Write("NEW/INIT/sub/b.ini", "[B]\r\n");
  }
  std::string New() const { return (fs::path(dir_.path()) / "NEW").string(); }
  std::string Init(const std::string& file) const {
    return HostFileContents(fs::path(dir_.path()) / "NEW/INIT" / file);
  }
  // The run changes a file and adds one, as a conversion would.
  void Convert() {
    dir_.Write("NEW/INIT/a.ini", "[A]\r\nK=after\r\n");
    dir_.Write("NEW/INIT/c.ini", "[C]\r\n");
  }
  std::vector<std::string> Beside() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(dir_.path()) / "NEW")) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  TempDir dir_;
};

TEST_F(JobStateTest, AFinishedJobIsKnownByItsDigestAndLeavesNoCopy) {
  JobState state(New());
  std::string error;
  EXPECT_FALSE(state.Finished("d1"));
  ASSERT_TRUE(state.Begin("d1", &error)) << error;
  Convert();
  ASSERT_TRUE(state.Finish({"d1", 0, 5, 0, 1, 0}, &error)) << error;
  std::optional<JobRecord> record = JobState(New()).Finished("d1");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->settings_changed, 5);
  EXPECT_FALSE(JobState(New()).Finished("d2"));
  EXPECT_EQ(Init("a.ini"), "[A]\r\nK=after\r\n");
  EXPECT_EQ(Beside(), (std::vector<std::string>{"INIT", "inilifter-batch.done"}));
}

// A batch killed while the job ran: the next start finds INIT as it was.
TEST_F(JobStateTest, AnInterruptedJobGetsItsInitBack) {
  std::string error;
  {
    JobState state(New());
    ASSERT_TRUE(state.Begin("d1", &error)) << error;
    Convert();
  }  // killed here
  JobState again(New());
  EXPECT_FALSE(again.Finished("d1"));
  ASSERT_TRUE(again.Recover(&error)) << error;
  EXPECT_EQ(Init("a.ini"), "[A]\r\nK=before\r\n");
  EXPECT_EQ(Init("sub/b.ini"), "[B]\r\n");
  EXPECT_FALSE(fs::exists(fs::path(dir_.path()) / "NEW/INIT/c.ini"));
  EXPECT_EQ(Beside(), std::vector<std::string>{"INIT"});
}

// Killed before the job began, or while its copy was being made: INIT was
// never touched and stays; the copies go.
TEST_F(JobStateTest, ACopyLeftBeforeTheJobBeganIsDropped) {
  dir_.Write("NEW/INIT.inilifter-batch-saving/a.ini", "half");
  dir_.Write("NEW/INIT.inilifter-batch-saved/a.ini", "[A]\r\nK=older\r\n");
  std::string error;
  ASSERT_TRUE(JobState(New()).Recover(&error)) << error;
  EXPECT_EQ(Init("a.ini"), "[A]\r\nK=before\r\n");
  EXPECT_EQ(Beside(), std::vector<std::string>{"INIT"});
}

TEST_F(JobStateTest, AbandonPutsInitBackAndLeavesTheJobUnfinished) {
  JobState state(New());
  std::string error;
  ASSERT_TRUE(state.Begin("d1", &error)) << error;
  Convert();
  ASSERT_TRUE(state.Abandon(&error)) << error;
  EXPECT_EQ(Init("a.ini"), "[A]\r\nK=before\r\n");
  EXPECT_FALSE(state.Finished("d1"));
  EXPECT_EQ(Beside(), std::vector<std::string>{"INIT"});
}

TEST_F(JobStateTest, BeginForgetsAnEarlierOutcome) {
  JobState state(New());
  std::string error;
  ASSERT_TRUE(state.Begin("d1", &error));
  ASSERT_TRUE(state.Finish({"d1", 0, 1, 0, 0, 0}, &error));
  ASSERT_TRUE(state.Begin("d1", &error));
  EXPECT_FALSE(state.Finished("d1"));  // running again: not finished
}

}  // namespace
