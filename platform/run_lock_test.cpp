/*
 * Tests TakeLockFile and LockFile only through their public calls: one holder at a time, the text
 * that whoever is held off or takes over reads, a wait that ends on release, a missing folder, a
 * link at the path, and on POSIX a holder killed outright. Each test makes its own TempDir, so no
 * lock file is left over between tests.
 */
#include "platform/run_lock.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#ifndef _WIN32
#include <sys/wait.h>

#include <csignal>
#include <unistd.h>
#endif

#include "platform/testing/temp_dir.h"

namespace {

using platform::Error;
using platform::LockFile;
using platform::TakeLockFile;
using platform::testing::TempDir;

TEST(RunLock, OneHolderAtATimeAndTheNextReadsWhatItWrote) {
  TempDir tmp;
  const std::string path = tmp / "inilifter.lock";
  std::unique_ptr<LockFile> first;
  std::string text;
  ASSERT_TRUE(TakeLockFile(path, &first, &text).ok());
  EXPECT_EQ(text, "");
  ASSERT_TRUE(first->Write("running\nlonger first text\n").ok());
  ASSERT_TRUE(first->Write("running\npid 1\n").ok());  // shorter: no tail left

  std::unique_ptr<LockFile> second;
  // The first lock is still held and no wait is asked for, so this call returns at once with
  // kSharingViolation, leaves *lock null, and still fills text with what the holder last wrote.
  Error error = TakeLockFile(path, &second, &text);
  EXPECT_EQ(error.cause(), Error::kSharingViolation);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(text, "running\npid 1\n");

  // Destroying the holder closes its file and ends the lock without removing the file, so the next
  // take succeeds and reads the old text.
  first.reset();
  ASSERT_TRUE(TakeLockFile(path, &second, &text).ok());
  EXPECT_EQ(text, "running\npid 1\n");
  // Taking it over wipes nothing; removing it, still held, takes the file
  // (on Windows once the holder has let go).
  second.reset();
  EXPECT_EQ(platform::testing::HostFileContents(path), "running\npid 1\n");
  ASSERT_TRUE(TakeLockFile(path, &second, &text).ok());
  ASSERT_TRUE(second->Remove().ok());
  second.reset();
  EXPECT_FALSE(std::filesystem::exists(path));
}

// A job waiting its turn gets the lock once the holder lets go, and not
// before.
TEST(RunLock, AWaitEndsWhenTheHolderLetsGo) {
  TempDir tmp;
  const std::string path = tmp / "turns";
  std::unique_ptr<LockFile> first;
  std::string text;
  ASSERT_TRUE(TakeLockFile(path, &first, &text).ok());
  ASSERT_TRUE(first->Write("first\n").ok());
  std::atomic<bool> let_go{false};
  bool let_go_before_taken = false;
  Error waited;
  std::string read;
  std::thread waiter([&] {
    std::unique_ptr<LockFile> second;
    waited = TakeLockFile(path, &second, &read, platform::LockWait::kUntilFree);
    let_go_before_taken = let_go.load();
  });
  // The pause gives the waiter time to block inside TakeLockFile. let_go is set before first is
  // reset, so a waiter that got the lock early would record false.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  let_go = true;
  first.reset();
  waiter.join();
  EXPECT_TRUE(waited.ok()) << waited.Reason();
  EXPECT_TRUE(let_go_before_taken);
  EXPECT_EQ(read, "first\n");
}

TEST(RunLock, AFolderThatIsNotThereIsAnError) {
  TempDir tmp;
  std::unique_ptr<LockFile> lock;
  std::string text;
  // The folder "none" was never made, and the call does not create folders, so the open fails as
  // not found.
  Error error = TakeLockFile(tmp / "none/inilifter.lock", &lock, &text);
  EXPECT_TRUE(error.IsNotFound()) << error.Reason();
  EXPECT_EQ(lock, nullptr);
}

#ifndef _WIN32
TEST(RunLock, NeverFollowsALink) {
  TempDir tmp;
  tmp.Write("elsewhere.txt", "kept");
  std::filesystem::create_symlink(tmp / "elsewhere.txt", tmp / "inilifter.lock");
  std::unique_ptr<LockFile> lock;
  std::string text;
  // The link points at a real file; the call must refuse it, and the check below confirms the
  // target kept its bytes.
  EXPECT_FALSE(TakeLockFile(tmp / "inilifter.lock", &lock, &text).ok());
  EXPECT_EQ(lock, nullptr);
  EXPECT_EQ(platform::testing::HostFileContents(tmp / "elsewhere.txt"), "kept");
}

// A holder killed without a word leaves its text and no lock.
TEST(RunLock, AKilledHoldersLockIsTakenOver) {
  TempDir tmp;
  const std::string path = tmp / "inilifter.lock";
  // The child takes the lock, writes, and kills itself with SIGKILL, so no destructor or Remove
  // runs. A failure before that exits with code 1, which fails the WIFSIGNALED check in the
  // parent.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::unique_ptr<LockFile> lock;
    std::string text;
    if (!TakeLockFile(path, &lock, &text).ok() ||
        !lock->Write("running\nchild\n").ok()) {
      _exit(1);
    }
    kill(getpid(), SIGKILL);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  std::unique_ptr<LockFile> lock;
  std::string text;
  // The system dropped the dead child's lock, so this take succeeds and reads the child's text.
  ASSERT_TRUE(TakeLockFile(path, &lock, &text).ok());
  EXPECT_EQ(text, "running\nchild\n");
}
#endif

}  // namespace
