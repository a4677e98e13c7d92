// A job's saved INIT made of links, under a whole run of the program in
// this process: the run's writes never reach the saved copy.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>

#include "app/batch/job_state.h"
#include "app/run/program_options.h"
#include "app/run/program_run.h"
#include "platform/file_system.h"
#include "platform/testing/env.h"
#include "platform/testing/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using platform::Fs;
using platform::testing::HostFileContents;
using platform::testing::TempDir;

// Every file below `folder` with its permissions and bytes.
std::map<std::string, std::string> TreeWithModes(const fs::path& folder) {
  std::map<std::string, std::string> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (!entry.is_regular_file()) continue;
    struct stat st;
    EXPECT_EQ(stat(entry.path().c_str(), &st), 0);
    files[fs::relative(entry.path(), folder).generic_string()] =
        std::to_string(st.st_mode & 07777) + " " + HostFileContents(entry.path());
  }
  return files;
}

// The copy a job keeps of its INIT is made of links to INIT's files where
// the host has them. A whole run into that INIT (the example
// installations, one of the new files read-only) leaves every byte and
// permission of the copy as it was; put back, INIT is exactly as before.
TEST(SavedInit, AWholeRunIntoTheLinkedInitLeavesTheCopyAsItWas) {
  TempDir dir;
  const fs::path examples = fs::path(INILIFTER_SOURCE_DIR) / "examples";
  const fs::path c = fs::path(dir.path()) / "c";
  fs::create_directories(c / "ZTC/CONVERT");
  fs::copy_file(examples / "PROGRESS.UPG", c / "ZTC/CONVERT/PROGRESS.UPG");
  fs::copy(examples / "old", c / "OLD", fs::copy_options::recursive);
  fs::copy(examples / "new", c / "NEW", fs::copy_options::recursive);
  fs::permissions(c / "NEW/INIT/robcor.ini", fs::perms::owner_read |
                                                 fs::perms::group_read |
                                                 fs::perms::others_read);
  platform::testing::SetEnv("INILIFTER_DRIVE_C", c.string());
  platform::testing::SetEnv("INILIFTER_REGISTRY", dir.path() + "/registry.ini");
  const auto before = TreeWithModes(c / "NEW/INIT");

  JobState state((c / "NEW").string());
  std::string error;
  ASSERT_TRUE(state.Begin("d1", &error)) << error;
  const fs::path saved = c / "NEW/INIT.inilifter-batch-saved";
  for (const auto& [file, bytes] : before) {
    EXPECT_EQ(Fs().Identify((saved / file).string()),
              Fs().Identify((c / "NEW/INIT" / file).string()))
        << file << " is no link";
  }

  // The run in a process of its own, as a batch's job: it leaves process-wide
  // state (the run log's place, the reporter) that other tests must not see.
  EXPECT_EXIT(
      {
        ProgramOptions options;
        options.tail = "C:\\OLD | C:\\NEW";
        std::exit(RunProgram(options, "inilifter", dir.path() + "/bin/inilifter"));
      },
      ::testing::ExitedWithCode(0), "");
  const auto converted = TreeWithModes(c / "NEW/INIT");
  EXPECT_NE(converted.at("robcor.ini"), before.at("robcor.ini"));
  EXPECT_EQ(TreeWithModes(saved), before);

  ASSERT_TRUE(state.Abandon(&error)) << error;
  EXPECT_EQ(TreeWithModes(c / "NEW/INIT"), before);
  EXPECT_FALSE(fs::exists(saved));
  platform::testing::UnsetEnv("INILIFTER_DRIVE_C");
  platform::testing::UnsetEnv("INILIFTER_REGISTRY");
}

}  // namespace
