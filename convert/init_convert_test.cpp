// The driver's own part of a run: building and cutting the command string,
// normalising the paths, the limits, the run log's open and the verdict.
// The steps run on folders that do not exist, so they only log.
#include "convert/init_convert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "convert/test_support.h"
#include "platform/file_system.h"
#include "platform/testing/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using platform::testing::HostFileContents;

// Each test gets a fresh temp folder. Its "c" subfolder stands in for drive C, so the C: paths in
// the commands resolve under it, and the run log goes to run.log next to it.
class InitConvertTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "c");
    // With overwrite set to 1, an earlier value of the variable never survives into the test.
    setenv("INILIFTER_DRIVE_C", (root_ / "c").c_str(), 1);
    log_path_ = (root_ / "run.log").string();
  }
  // Unset here so that later tests in the process do not keep this test's drive mapping.
  void TearDown() override { unsetenv("INILIFTER_DRIVE_C"); }

  // Runs the driver on `args` (argv[0] added); returns the run log, having
  // checked that the run told of what its log shows.
  std::string run(std::vector<std::string> args, int* result,
                  std::string* out = nullptr) {
    // init_convert starts joining at argv[1], so a dummy argv[0] keeps the caller's arguments in
    // place.
    args.insert(args.begin(), "inilifter");
    std::vector<char*> argv;
    // The char pointers point into strings owned by the local copy `args`, which outlives the
    // call, and init_convert may write through them.
    for (std::string& arg : args) argv.push_back(arg.data());
    // The array is null-terminated like a real argv, while the count passed is args.size(), which
    // leaves the terminator out.
    argv.push_back(nullptr);
    RunEventRecord told;
    ::testing::internal::CaptureStdout();
    *result = init_convert(static_cast<int>(args.size()), argv.data(),
                           log_path_.c_str(), told);
    // The flush pushes any buffered output of the driver into the capture before it is read.
    std::fflush(stdout);
    std::string printed = ::testing::internal::GetCapturedStdout();
    if (out) *out = printed;
    // The log is read only after the run. Its description must equal that of the recorded events,
    // so every file, warning, wrong entry and error the log shows must also have been told.
    std::string log = HostFileContents(log_path_);
    EXPECT_EQ(convert_test::describe_log(log),
              convert_test::describe_events(told));
    return log;
  }

  const platform::testing::TempDir dir_;
  const fs::path root_ = dir_.path();
  std::string log_path_;
};

// Every log starts with these lines, even with no arguments at all, as the NoArgumentsAtAll test
// shows.
const std::string kHead =
    "ZIRA-VEDODIRED 2.0.0.19\n\nCONVERT: converting ...\n\n"
    "CONVERT: and now we build one string of all the parameters ...\n";
// Every run refused for its parameters ends its log with this text, and it is printed on standard
// output as well.
const std::string kUsage = "\n\nusage: SOURCE-PATH | DEST-PATH [| OPTION]\n\n";

// The driver's lines before the first step writes its own.
std::string driver_lines(const std::string& log) {
  // If no step ran, find gives npos and substr keeps the whole log.
  return log.substr(0, log.find("\nCONVERT HW_INF"));
}

struct CutCase {
  std::vector<std::string> args;
  std::string lines;  // after the head, up to the first step
  bool io_steps;      // whether the I/O steps ran
};

// Each case below traces a rule. The driver adds a trailing separator. It logs a lower-cased
// "init\" pair only when a path held no "init". It logs the third field as the option and ignores
// any fourth. It turns the I/O steps off for the option "v1". It joins separate arguments with a
// blank, logging each partial string as "Para N".
TEST_F(InitConvertTest, CutsAndNormalisesTheCommandString) {
  const std::vector<CutCase> cases = {
      {{"C:\\Old|C:\\New|"},
       "CONVERT: Para 1: C:\\Old|C:\\New|\n"
       "CONVERT: Sourcepath: C:\\Old\\\n"
       "CONVERT: Destpath: C:\\New\\\n"
       "CONVERT: Sourcepath: c:\\old\\init\\\n"
       "CONVERT: Destpath: c:\\new\\init\\\n\n",
       true},
      {{"C:\\Old|C:\\New|x|V1"},
       "CONVERT: Para 1: C:\\Old|C:\\New|x|V1\n"
       "CONVERT: Sourcepath: C:\\Old\\\n"
       "CONVERT: Destpath: C:\\New\\\n"
       "CONVERT: Option: x\n"
       "CONVERT: Sourcepath: c:\\old\\init\\\n"
       "CONVERT: Destpath: c:\\new\\init\\\n\n",
       true},
      {{"C:\\Old|C:\\New|v1"},
       "CONVERT: Para 1: C:\\Old|C:\\New|v1\n"
       "CONVERT: Sourcepath: C:\\Old\\\n"
       "CONVERT: Destpath: C:\\New\\\n"
       "CONVERT: Option: v1\n"
       "CONVERT: Sourcepath: c:\\old\\init\\\n"
       "CONVERT: Destpath: c:\\new\\init\\\n\n",
       false},
      {{"C:/Old/|C:\\New"},
       "CONVERT: Para 1: C:/Old/|C:\\New\n"
       "CONVERT: Sourcepath: C:/Old/\n"
       "CONVERT: Destpath: C:\\New\\\n"
       "CONVERT: Sourcepath: c:/old/init\\\n"
       "CONVERT: Destpath: c:\\new\\init\\\n\n",
       true},
      {{"C:\\Install\\Initial|C:\\Roboter\\INIT"},
       "CONVERT: Para 1: C:\\Install\\Initial|C:\\Roboter\\INIT\n"
       "CONVERT: Sourcepath: C:\\Install\\Initial\\\n"
       "CONVERT: Destpath: C:\\Roboter\\INIT\\\n\n",
       true},
      {{"|C:\\New"},
       "CONVERT: Para 1: |C:\\New\n"
       "CONVERT: Sourcepath: \\\n"
       "CONVERT: Destpath: C:\\New\\\n"
       "CONVERT: Sourcepath: \\init\\\n"
       "CONVERT: Destpath: c:\\new\\init\\\n\n",
       true},
      {{"C:\\Program", "Files\\Old", "|", "C:\\New"},
       "CONVERT: Para 1: C:\\Program\n"
       "CONVERT: Para 2: C:\\Program Files\\Old\n"
       "CONVERT: Para 3: C:\\Program Files\\Old|\n"
       "CONVERT: Para 4: C:\\Program Files\\Old|C:\\New\n"
       "CONVERT: Sourcepath: C:\\Program Files\\Old\\\n"
       "CONVERT: Destpath: C:\\New\\\n"
       "CONVERT: Sourcepath: c:\\program files\\old\\init\\\n"
       "CONVERT: Destpath: c:\\new\\init\\\n\n",
       true},
      // Only first characters decide the blank: "a|" still gets one after it.
      {{"C:\\Old|", "C:\\New"},
       "CONVERT: Para 1: C:\\Old|\n"
       "CONVERT: Para 2: C:\\Old| C:\\New\n"
       "CONVERT: Sourcepath: C:\\Old\\\n"
       "CONVERT: Destpath:  C:\\New\\\n"
       "CONVERT: Sourcepath: c:\\old\\init\\\n"
       "CONVERT: Destpath:  c:\\new\\init\\\n\n",
       true},
  };
  // The steps meet folders that do not exist, yet every case must still succeed.
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.args[0]);
    int result = 1;
    std::string log = run(c.args, &result);
    EXPECT_EQ(kHead + c.lines, driver_lines(log));
    // Of these cases, only the one whose option is "v1" runs without the I/O system steps.
    EXPECT_EQ(c.io_steps, log.find("CONVERT IO_SYS:") != std::string::npos);
    EXPECT_EQ(0, result);
    EXPECT_TRUE(log.ends_with("\nCONVERT: finished successfully\n"));
  }
}

// A lone path and a path followed by an empty field both have fewer than two fields. In each case
// the log stops after the source line and the usage.
TEST_F(InitConvertTest, FewerThanTwoFieldsIsTheUsageError) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"C:\\Old", "CONVERT: Para 1: C:\\Old\nCONVERT: Sourcepath: C:\\Old\\\n"},
      {"C:\\Old|", "CONVERT: Para 1: C:\\Old|\nCONVERT: Sourcepath: C:\\Old\\\n"},
  };
  for (const auto& [command, lines] : cases) {
    int result = 0;
    std::string out;
    EXPECT_EQ(kHead + lines + kUsage, run({command}, &result, &out));
    EXPECT_EQ(-1, result);
    // Standard output carries only the banner and the usage, never the Para or path lines.
    EXPECT_EQ("\n\nZIRA-VEDODIRED 2.0.0.19\n\n" + kUsage, out);
  }
}

// With argc 0 no Para line is written; the empty source still becomes "\" before the usage. The
// default RunEvents is used here.
TEST_F(InitConvertTest, NoArgumentsAtAllIsTheUsageError) {
  char* argv[] = {nullptr};
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(-1, init_convert(0, argv, log_path_.c_str()));
  ::testing::internal::GetCapturedStdout();
  EXPECT_EQ(kHead + "CONVERT: Sourcepath: \\\n" + kUsage,
            HostFileContents(log_path_));
}

TEST_F(InitConvertTest, InputBeyondTheBuffersIsRefusedNeverCut) {
  // The field is 248 characters long; with "\" and "init\" it reaches 254, the most allowed.
  const std::string fits_source(248, 'a');  // + "\" + "init\" = 254
  const std::string long_source(249, 'a');
  // The field is 7 + 246 = 253 characters and already holds "init", so only "\" is added, making
  // 254. One more character pushes it to 255 and the run is refused.
  const std::string init_path = "c:\\init" + std::string(246, 'b');  // 253
  struct LimitCase {
    std::vector<std::string> args;
    std::string error;  // empty: accepted
  };
  // These are 255 arguments after argv[0], one more than the 254 allowed.
  std::vector<std::string> many(255, "x");
  many.front() = "C:\\Old|C:\\New";
  const std::vector<LimitCase> cases = {
      {{fits_source + "|C:\\New"}, ""},
      {{long_source + "|C:\\New"},
       "CONVERT: ERROR: source path too long with \"init\\\" appended (at most "
       "254 characters)\n"},
      {{init_path + "|C:\\New"}, ""},
      {{init_path + "x|C:\\New"},
       "CONVERT: ERROR: source path too long (at most 254 characters)\n"},
      {{"C:\\Old|" + long_source},
       "CONVERT: ERROR: destination path too long with \"init\\\" appended (at "
       "most 254 characters)\n"},
      {{"C:\\Old|C:\\New|" + std::string(254, 'o')}, ""},
      {{"C:\\Old|C:\\New|" + std::string(255, 'o')},
       "CONVERT: ERROR: option too long (at most 254 characters)\n"},
      {{"C:\\Old|C:\\New|" + std::string(497, 'o')},
       "parameters too long (more than 510 characters from parameter 1 on)"},
      {{"C:\\Old|C:\\New|" + std::string(250, 'o'), std::string(246, 'p')},
       "parameters too long (more than 510 characters from parameter 2 on)"},
      {many, "CONVERT: ERROR: too many arguments (255, at most 254)\n"},
  };
  for (const LimitCase& c : cases) {
    SCOPED_TRACE(c.args[0].substr(0, 20) + " / " + c.error);
    int result = 0;
    std::string log = run(c.args, &result);
    // Accepted input must reach the first step. Refused input must end with the usage before any
    // step, so nothing is ever cut to fit.
    if (c.error.empty()) {
      EXPECT_FALSE(log.ends_with(kUsage));
      EXPECT_NE(std::string::npos, log.find("CONVERT HW_INF: working"));
    } else {
      EXPECT_EQ(-1, result);
      EXPECT_NE(std::string::npos, log.find(c.error)) << log;
      EXPECT_TRUE(log.ends_with(kUsage));
      EXPECT_EQ(std::string::npos, log.find("CONVERT HW_INF"));
    }
  }
}

// The folder of the log does not exist, so the log cannot be opened. The error goes to standard
// output, and the folder is not created.
TEST_F(InitConvertTest, ALogThatCannotBeOpenedEndsTheRunAtOnce) {
  log_path_ = (root_ / "missing" / "run.log").string();
  int result = 0;
  std::string out;
  run({"C:\\Old|C:\\New"}, &result, &out);
  EXPECT_EQ(-1, result);
  EXPECT_EQ("\n\nZIRA-VEDODIRED 2.0.0.19\n\nCONVERT: ERROR: opening logfile \"" +
                log_path_ + "\" failed\n",
            out);
  EXPECT_FALSE(fs::exists(root_ / "missing"));
}

TEST_F(InitConvertTest, ALogHeldByAnotherOpenIsNeitherOpenedNorEmptied) {
  {
    // The log file first gets known text, so any truncation by the driver would show.
    std::ofstream(log_path_) << "held text";
  }
  std::FILE* held = nullptr;
  ASSERT_TRUE(platform::Fs()
                  .OpenExclusive(log_path_, platform::OpenMode::kReadWrite,
                                 &held)
                  .ok());
  ASSERT_NE(nullptr, held);
  int result = 0;
  std::string out;
  run({"C:\\Old|C:\\New"}, &result, &out);
  // The handle is closed only after the run, so the exclusive hold covers the whole run.
  std::fclose(held);
  EXPECT_EQ(-1, result);
  EXPECT_NE(std::string::npos, out.find("CONVERT: ERROR: opening logfile"));
  EXPECT_EQ("held text", HostFileContents(log_path_));
}

// Nothing of either folder changes when they overlap, whoever calls.
TEST_F(InitConvertTest, OverlappingFoldersAreRefusedBeforeAnyStep) {
  // The new installation's init folder lies inside the old init folder.
  fs::create_directories(root_ / "c/old/init/newinst/init");
  std::ofstream(root_ / "c/old/init/serial.ini") << "[3964R]\r\nCHAR_TIMEOUT=1\r\n";
  const std::string before = HostFileContents(root_ / "c/old/init/serial.ini");
  int result = 0;
  ::testing::internal::CaptureStderr();
  // "C:\OLD\INIT" holds "init" and stays as it is, while "C:\OLD" becomes c:\old\init\: the same
  // folder. Only the destination gets a normalised line in the log.
  std::string log = run({"C:\\OLD\\INIT|C:\\OLD"}, &result);
  std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(-1, result);
  EXPECT_EQ(kHead +
                "CONVERT: Para 1: C:\\OLD\\INIT|C:\\OLD\n"
                "CONVERT: Sourcepath: C:\\OLD\\INIT\\\n"
                "CONVERT: Destpath: C:\\OLD\\\n"
                "CONVERT: Destpath: c:\\old\\init\\\n"
                "CONVERT: ERROR: old and new init folder overlap, nothing "
                "converted\n",
            log);
  // Position 0 means the message opens standard error, naming both normalised folders.
  EXPECT_EQ(0u, errors.find("inilifter: the old init folder "
                            "'c:\\old\\init\\' and the new init folder "
                            "'c:\\old\\init\\' are the same folder"))
      << errors;
  EXPECT_EQ(before, HostFileContents(root_ / "c/old/init/serial.ini"));

  ::testing::internal::CaptureStderr();
  log = run({"C:\\OLD|C:\\OLD\\INIT\\NEWINST"}, &result);
  ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(-1, result);
  EXPECT_NE(std::string::npos, log.find("CONVERT: ERROR: old and new init "
                                        "folder overlap, nothing converted\n"));
  // No file reached the nested folder, so the refusal came before any copy.
  EXPECT_FALSE(fs::exists(root_ / "c/old/init/newinst/init/serial.ini"));
}

TEST_F(InitConvertTest, AFailedStepNamesTheRealLogOnStandardOutput) {
  fs::create_directories(root_ / "c" / "old" / "init");
  fs::create_directories(root_ / "c" / "new" / "init");
  std::ofstream(root_ / "c" / "old" / "init" / "hw_inf.ini") << "[SERIAL]\nA=1\n";
  // A directory stands where the new hw_inf.ini must be written, which makes hw_conv fail.
  fs::create_directory(root_ / "c" / "new" / "init" / "hw_inf.ini");
  int result = 0;
  std::string out;
  std::string log = run({"C:\\Old|C:\\New"}, &result, &out);
  EXPECT_EQ(-1, result);
  // On failure, standard output ends by naming the run log's path.
  EXPECT_TRUE(out.ends_with("ERROR: --> " + log_path_ + "\n")) << out;
  EXPECT_NE(std::string::npos, log.find("\nCONVERT: ERROR: hw_conv failed\n"));
  EXPECT_TRUE(log.ends_with("\nCONVERT: ERROR: convert failed!!!!\n")) << log;
}

}  // namespace
