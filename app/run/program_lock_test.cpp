// One run per installation, and removal that never follows a link, run as
// a user runs them on the example installations.
#include <sys/stat.h>

#include <map>
#include <memory>

#include "app/run/program_fixture.h"
#include "platform/run_lock.h"

namespace {

using namespace program_test;

const char kTail[] = "C:\\ZTC_OLDINST | C:\\ZTC\\ROBOTER";

// Every file and folder below `root`: bytes, modification time, mode.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> tree;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    struct stat st;
    if (lstat(entry.path().c_str(), &st) != 0) continue;
    std::string facts = std::to_string(st.st_mtim.tv_sec) + "." +
                        std::to_string(st.st_mtim.tv_nsec) + " " +
                        std::to_string(st.st_mode) + " ";
    if (!entry.is_directory()) facts += HostFileContents(entry.path());
    tree[fs::relative(entry.path(), root).generic_string()] = facts;
  }
  return tree;
}

class ProgramLock : public Program {
 protected:
  ProgramLock() {
    InstallExamples();
    dir_.Write("registry.ini", HostFileContents(fs::path(INILIFTER_SOURCE_DIR) /
                                                "examples/registry.ini"));
    fs::create_directories(C("ZTC/ROBOTER/Log"));
  }
  std::string Lock() const { return C("ZTC/ROBOTER/inilifter.lock"); }

  const std::string holder_ =
      "running\npid 4242\nhost cell-7\nstarted 2026-12-13 10:00:00\n"
      "command inilifter (dialog) C:\\OLD|C:\\ZTC\\ROBOTER\n";
};

// Another run holds the installation (here this test, as another process
// would): a run, a backup and an undo are refused, name it, and write
// nothing, the progress settings included.
TEST_F(ProgramLock, ASecondRunOnOneInstallationIsRefused) {
  ASSERT_EQ(Run({"--backup", kTail}).status, 0);  // something to undo
  std::unique_ptr<platform::LockFile> held;
  std::string text;
  ASSERT_TRUE(platform::TakeLockFile(Lock(), &held, &text).ok());
  ASSERT_TRUE(held->Write(holder_).ok());
  const auto before = Snapshot(C(""));
  const std::vector<std::vector<std::string>> commands = {
      {kTail}, {"--backup", kTail}, {"--undo", "C:\\ZTC\\ROBOTER"}};
  for (const auto& args : commands) {
    SCOPED_TRACE(args[0]);
    Result run = Run(args);
    EXPECT_EQ(run.status, 255);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find(
                  "another run of inilifter is working on this installation "
                  "(pid 4242 on cell-7, started 2026-12-13 10:00:00: "
                  "inilifter (dialog) C:\\OLD|C:\\ZTC\\ROBOTER; lock "),
              std::string::npos)
        << run.err;
    EXPECT_NE(run.err.find("nothing was changed"), std::string::npos);
    EXPECT_EQ(Snapshot(C("")), before);
  }
  // Once it has ended, the next run goes ahead and leaves no lock behind.
  held.reset();
  fs::remove(Lock());
  Result run = Run({kTail});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_FALSE(fs::exists(Lock()));
}

// A run killed or cut off by a power loss leaves its lock file, and no
// holder: the next run says so, takes over and ends cleanly.
TEST_F(ProgramLock, ARunCutOffIsToldAndTakenOver) {
  dir_.Write("c/ZTC/ROBOTER/inilifter.lock", holder_);
  Result run = Run({kTail});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("inilifter: the run on this installation before this "
                         "one (pid 4242 on cell-7, started 2026-12-13 "
                         "10:00:00: inilifter (dialog) C:\\OLD|C:\\ZTC\\ROBOTER) "
                         "was cut off before it ended: its INIT folder may be "
                         "half converted; run the conversion again"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(fs::exists(Lock()));
  Result again = Run({kTail});
  EXPECT_EQ(again.err.find("cut off"), std::string::npos) << again.err;
}

// A link in INIT to a folder elsewhere: backup and undo leave that folder
// as it was.
TEST_F(ProgramLock, UndoNeverDeletesThroughALink) {
  dir_.Write("site-shared/cell.ini", "[CELL]\r\nNAME=7\r\n");
  dir_.Write("site-shared/deep/tool.ini", "[TOOL]\r\n");
  fs::create_directory_symlink(dir_ / "site-shared",
                               C("ZTC/ROBOTER/INIT/shared"));
  const auto outside = Snapshot(dir_ / "site-shared");
  Result backup = Run({"--backup", kTail});
  ASSERT_EQ(backup.status, 0) << backup.err;
  Result undo = Run({"--undo", "C:\\ZTC\\ROBOTER"});
  EXPECT_EQ(undo.status, 0) << undo.err;
  EXPECT_NE(undo.err.find("the folder it replaced is removed"),
            std::string::npos)
      << undo.err;
  EXPECT_EQ(Snapshot(dir_ / "site-shared"), outside);
}

}  // namespace
