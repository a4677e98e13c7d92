/*
 * Runs the helper program beside the test binary through ChildProcess and checks what each start,
 * wait, kill and end reports. The fixture gives each test two temporary streams that become the
 * child's standard output and error, and Out and Err read them back only after the child has
 * ended. Waiting goes through WaitForAny, which also reaps the child it names, so exit code,
 * exited() and HowItEnded are filled in only once it has returned that child's index.
 */
#include "platform/child_process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/process.h"
#include "platform/temp_stream.h"

namespace platform {
namespace {

// The helper lies beside the test program.
std::string Helper() {
  std::string self = RunningExecutablePath();
  std::size_t at = self.find_last_of("\\/");
#if defined(_WIN32)
  const char* name = "child_process_test_helper.exe";
#else
  const char* name = "child_process_test_helper";
#endif
  // When the path has no separator, find_last_of gives npos and npos + 1 wraps to 0, so the
  // helper's bare name is returned.
  return self.substr(0, at + 1) + name;
}

class Child : public ::testing::Test {
 protected:
  // Every child a test starts writes into these same two streams, so output is checked only in the
  // test that starts a single child.
  Child() : out_(OpenTemporaryStream()), err_(OpenTemporaryStream()) {}
  ~Child() override {
    std::fclose(out_);
    std::fclose(err_);
  }
  Error Start(ChildProcess& child, const std::vector<std::string>& args) {
    return child.Start(Helper(), args, out_, err_);
  }
  // Waits for `child` alone, at most ten seconds.
  void Wait(ChildProcess& child) {
    ChildProcess* one[] = {&child};
    // A fatal ASSERT here ends only this helper, not the calling test, whose later checks then run
    // on a child that may still be running.
    ASSERT_EQ(WaitForAny(one, std::chrono::seconds(10)), 0u);
  }
  std::string Out() { return Read(out_); }
  std::string Err() { return Read(err_); }

 private:
  static std::string Read(std::FILE* stream) {
    std::string bytes;
    EXPECT_TRUE(ReadTemporaryFile(stream, &bytes));
    std::string text;
    for (char c : bytes) {
      // Dropping each '\r' lets a line ended by "\r\n" on one host compare equal to the "\n" the
      // expectations use.
      if (c != '\r') text += c;
    }
    return text;
  }
  std::FILE* out_;
  std::FILE* err_;
};

TEST_F(Child, ExitCodesComeBackAsTheProgramReturnedThem) {
  // -1 tests the sign: on POSIX the status carries 255, which Reap casts back through signed char
  // to -1; on Windows the DWORD 0xFFFFFFFF becomes -1 as an int.
  for (int code : {0, 3, -1}) {
    ChildProcess child;
    ASSERT_TRUE(Start(child, {"exit:" + std::to_string(code)}).ok());
    EXPECT_TRUE(child.running());
    Wait(child);
    EXPECT_FALSE(child.running());
    EXPECT_TRUE(child.exited());
    EXPECT_EQ(child.exit_code(), code);
    EXPECT_EQ(child.HowItEnded(), "exit code " + std::to_string(code));
  }
}

// Blanks, quotes, backslashes and the "|" of a command tail reach the child
// as one argument each, exactly.
TEST_F(Child, ArgumentsArriveWhole) {
  const std::vector<std::string> args = {
      "exit:0", "C:\\Old Inst | C:\\New\\", "say \"hi\"", "a\\\\\"b", "", "tab\there"};
  ChildProcess child;
  ASSERT_TRUE(Start(child, args).ok());
  Wait(child);
  std::string expected;
  // The empty argument comes back as a line of its own, a lone "\n".
  for (const std::string& arg : args) expected += arg + "\n";
  EXPECT_EQ(Out(), expected);
  EXPECT_EQ(Err(), "err\n");
}

TEST_F(Child, AKilledChildEndsKilledAndAWaitTimesOut) {
  ChildProcess hanging;
  ASSERT_TRUE(Start(hanging, {"hang"}).ok());
  ChildProcess* one[] = {&hanging};
  // The helper sleeps a minute, so 50 ms pass with no child ending and nothing is reaped.
  EXPECT_EQ(WaitForAny(one, std::chrono::milliseconds(50)), std::nullopt);
  EXPECT_TRUE(hanging.running());
  hanging.Kill();
  Wait(hanging);
  EXPECT_FALSE(hanging.exited());
  // Kill sets killed_ before the signal lands, and HowItEnded tests it before the signal number,
  // so the POSIX SIGKILL still reads as "killed".
  EXPECT_EQ(hanging.HowItEnded(), "killed");
}

TEST_F(Child, WaitForAnyNamesTheOneThatEnded) {
  ChildProcess hanging;
  ChildProcess quick;
  ASSERT_TRUE(Start(hanging, {"hang"}).ok());
  ASSERT_TRUE(Start(quick, {"exit:7"}).ok());
  ChildProcess* both[] = {&hanging, &quick};
  EXPECT_EQ(WaitForAny(both, std::chrono::seconds(10)), 1u);
  EXPECT_EQ(quick.exit_code(), 7);
  EXPECT_TRUE(hanging.running());
  // Nothing left to wait for once the only running one is passed over.
  ChildProcess* ended[] = {&quick};
  EXPECT_EQ(WaitForAny(ended, std::chrono::seconds(10)), std::nullopt);
}  // `hanging` is killed with its owner

#if !defined(_WIN32)
TEST_F(Child, ACrashIsNoExit) {
  ChildProcess child;
  ASSERT_TRUE(Start(child, {"crash"}).ok());
  Wait(child);
  EXPECT_FALSE(child.exited());
  // std::abort ends the helper by SIGABRT, number 6 on Linux; WTERMSIG reports it and exited_
  // stays false.
  EXPECT_EQ(child.HowItEnded(), "signal 6");
}
#endif

TEST_F(Child, AMissingProgramDoesNotStart) {
  ChildProcess child;
  // No child runs, so the test's own standard streams serve as targets; Start returns the failure
  // before it sets running_.
  Error error = child.Start(Helper() + "-missing", {}, stdout, stderr);
  EXPECT_FALSE(error.ok());
  EXPECT_FALSE(child.running());
}

TEST(ProcessorCount, IsAtLeastOne) { EXPECT_GE(ProcessorCount(), 1u); }

}  // namespace
}  // namespace platform
