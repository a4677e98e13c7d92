#include "app/batch/job_state.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

#include "app/batch/prepare.h"
#include "platform/file_system.h"
#include "platform/testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::testing::HostFileContents;
using platform::Fs;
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
  // The run changes a file and adds one, as a conversion would: through
  // the file system, which replaces a file it changes (the copy aside may
  // share the files).
  void Convert() {
    const fs::path init = fs::path(dir_.path()) / "NEW/INIT";
    ASSERT_TRUE(Fs().WriteFileAtomic((init / "a.ini").string(), "[A]\r\nK=after\r\n").ok());
    ASSERT_TRUE(Fs().WriteFileAtomic((init / "c.ini").string(), "[C]\r\n").ok());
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
  ASSERT_TRUE(state.Record({"d1", 0, 5, 0, 1, 0}, &error) &&
              state.RemoveSavedCopy(&error))
      << error;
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

// Killed while its end was recorded (the record written, the mark and the
// copy not yet gone): the job is finished and its INIT stays converted.
TEST_F(JobStateTest, AJobCutShortAsItsEndWasRecordedStaysFinished) {
  std::string error;
  {
    JobState state(New());
    ASSERT_TRUE(state.Begin("d1", &error)) << error;
    Convert();
    ASSERT_TRUE(Fs().WriteFileAtomic(
        (fs::path(dir_.path()) / "NEW/inilifter-batch.done").string(),
        JobRecord{"d1", 0, 5, 0, 1, 0}.Text()).ok());
  }  // killed here
  JobState again(New());
  ASSERT_TRUE(again.Recover(&error)) << error;
  EXPECT_TRUE(again.Finished("d1"));
  EXPECT_EQ(Init("a.ini"), "[A]\r\nK=after\r\n");
  EXPECT_EQ(Beside(), (std::vector<std::string>{"INIT", "inilifter-batch.done"}));
}

// Killed while the batch removed the copy of a recorded job (it does that
// beside the next jobs): the copy goes, INIT stays converted.
TEST_F(JobStateTest, ACopyLeftAfterTheRecordIsRemovedNotPutBack) {
  std::string error;
  {
    JobState state(New());
    ASSERT_TRUE(state.Begin("d1", &error)) << error;
    Convert();
    ASSERT_TRUE(state.Record({"d1", 0, 5, 0, 1, 0}, &error)) << error;
    ASSERT_EQ(Beside(), (std::vector<std::string>{
                            "INIT", "INIT.inilifter-batch-saved",
                            "inilifter-batch.done"}));
  }  // killed here
  JobState again(New());
  ASSERT_TRUE(again.Recover(&error)) << error;
  EXPECT_TRUE(again.Finished("d1"));
  EXPECT_EQ(Init("a.ini"), "[A]\r\nK=after\r\n");
  EXPECT_EQ(Beside(), (std::vector<std::string>{"INIT", "inilifter-batch.done"}));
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
  ASSERT_TRUE(state.Record({"d1", 0, 1, 0, 0, 0}, &error) &&
              state.RemoveSavedCopy(&error));
  ASSERT_TRUE(state.Begin("d1", &error));
  EXPECT_FALSE(state.Finished("d1"));  // running again: not finished
}

// Every file below `folder`, by its path relative to it, with its bytes;
// empty when there is no folder.
std::map<std::string, std::string> Tree(const fs::path& folder) {
  std::map<std::string, std::string> files;
  if (!fs::exists(folder)) return files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.is_regular_file()) {
      files[fs::relative(entry.path(), folder).generic_string()] =
          HostFileContents(entry.path());
    }
  }
  return files;
}

// A job of --prepare: its new installation OUT/R1 is a copy of FRESH that
// the batch makes when the job starts.
class MadeCopyTest : public ::testing::Test {
 protected:
  MadeCopyTest() {
    dir_.Write("FRESH/INIT/a.ini", "[A]\r\nK=before\r\n");
    dir_.Write("FRESH/INIT/sub/b.ini", "[B]\r\n");
    fs::create_directories(P("OUT"));
    job_.new_installation = P("OUT/R1");
    job_.fresh = P("FRESH");
  }
  std::string P(const std::string& relative) const {
    return (fs::path(dir_.path()) / relative).string();
  }
  void Begin() {
    std::string error;
    ASSERT_TRUE(JobState(job_.new_installation).BeginOnCopy(job_.fresh, "d1", &error))
        << error;
  }
  // What the run does: changes a file, adds one, writes its run log.
  void Convert() {
    dir_.Write("OUT/R1/INIT/a.ini", "[A]\r\nK=after\r\n");
    dir_.Write("OUT/R1/INIT/c.ini", "[C]\r\n");
    dir_.Write("OUT/R1/Log/inilifter.log", "run\n");
  }
  // The whole job, uninterrupted.
  void RunWhole() {
    Begin();
    Convert();
    std::string error;
    JobState state(job_.new_installation);
    ASSERT_TRUE(state.Record({"d1", 0, 5, 0, 1, 0}, &error) &&
                state.RemoveSavedCopy(&error))
        << error;
  }
  // What the batch's next start does before it runs the job.
  void NextStart() {
    std::string error;
    ASSERT_TRUE(DropPartialCopy(job_, &error)) << error;
    ASSERT_TRUE(JobState(job_.new_installation).Recover(&error)) << error;
  }
  TempDir dir_;
  BatchJob job_;
};

// The copy keeps nothing aside (it is its own way back) and carries no mark
// a fresh installation may have kept from a batch of its own.
TEST_F(MadeCopyTest, TheCopyIsMarkedStartedAndNothingIsSaved) {
  dir_.Write("FRESH/inilifter-batch.done", JobRecord{"d1", 0, 1, 0, 0, 0}.Text());
  const auto fresh = Tree(P("FRESH"));
  Begin();
  EXPECT_EQ(Tree(P("FRESH")), fresh);
  auto copy = Tree(P("OUT/R1"));
  EXPECT_EQ(copy.erase("inilifter-batch.started"), 1u);
  EXPECT_EQ(copy, (std::map<std::string, std::string>{
                      {"INIT/a.ini", "[A]\r\nK=before\r\n"},
                      {"INIT/sub/b.ini", "[B]\r\n"}}));
  EXPECT_FALSE(JobState(job_.new_installation).Finished("d1"));
  EXPECT_EQ(Tree(P("OUT")).size(), 3u);  // no copy beside it
}

// The batch killed at each point of a job: the next start leaves no copy
// (as before the job began), and the job then run whole gives what an
// uninterrupted one gives.
TEST_F(MadeCopyTest, CutShortAtAnyPointTheNextStartBeginsFromNoCopy) {
  RunWhole();
  const auto whole = Tree(P("OUT"));
  ASSERT_EQ(whole.count("R1/inilifter-batch.done"), 1u);
  const std::string partial = P("OUT/R1.inilifter-partial");
  const std::vector<std::pair<const char*, std::function<void()>>> points = {
      {"while copying", [&] { dir_.Write("OUT/R1.inilifter-partial/INIT/a.ini", "[A"); }},
      {"copied and marked, not in place",
       [&] {
         Begin();
         fs::rename(P("OUT/R1"), partial);
       }},
      {"in place, the run not started", [&] { Begin(); }},
      {"while the run converts", [&] { Begin(); Convert(); }},
      {"while the copy is removed",
       [&] {
         Begin();
         Convert();
         fs::rename(P("OUT/R1"), partial);
         fs::remove(partial + "/INIT/c.ini");
       }},
  };
  for (const auto& [name, cut_short] : points) {
    fs::remove_all(P("OUT"));
    fs::create_directories(P("OUT"));
    cut_short();
    NextStart();
    EXPECT_TRUE(Tree(P("OUT")).empty()) << name;
    EXPECT_FALSE(fs::exists(P("OUT/R1"))) << name;
    RunWhole();
    EXPECT_EQ(Tree(P("OUT")), whole) << name;
  }
}

// Killed while its end was recorded: the job is finished, its copy stays.
TEST_F(MadeCopyTest, ARecordedEndStands) {
  Begin();
  Convert();
  ASSERT_TRUE(Fs().WriteFileAtomic(P("OUT/R1/inilifter-batch.done"),
                                   JobRecord{"d1", 0, 5, 0, 1, 0}.Text())
                  .ok());
  NextStart();
  EXPECT_TRUE(JobState(job_.new_installation).Finished("d1"));
  EXPECT_EQ(HostFileContents(P("OUT/R1/INIT/a.ini")), "[A]\r\nK=after\r\n");
  EXPECT_FALSE(fs::exists(P("OUT/R1/inilifter-batch.started")));
}

// A job killed by the batch (its time limit) goes back to no copy at once.
TEST_F(MadeCopyTest, AbandonRemovesTheCopy) {
  Begin();
  Convert();
  std::string error;
  ASSERT_TRUE(JobState(job_.new_installation).Abandon(&error)) << error;
  EXPECT_TRUE(Tree(P("OUT")).empty());
  EXPECT_FALSE(fs::exists(P("OUT/R1")));
}

}  // namespace
