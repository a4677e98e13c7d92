// The I/O system steps start alongside the copy; a run must still end as a
// run that takes every step in turn: the same run log, the same files. The
// fixture is the io_drivers golden case with one more old file, zz.ini,
// whose copy may also change the new iosys.ini (as it does where the new
// zz.ini is a link to it).
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "convert/init_convert.h"
#include "convert/test_support.h"
#include "platform/ascii_case.h"
#include "platform/file_system.h"
#include "platform/testing/temp_dir.h"

namespace fs = std::filesystem;

namespace {

using platform::testing::HostFileContents;

const fs::path kFixture = fs::path(INILIFTER_SOURCE_DIR) / "testdata" /
                          "golden" / "io_drivers" / "tree";

// What the copy of zz.ini does to the new iosys.ini: another driver is
// listed, so the I/O conversion carries another section.
const std::string kChangedIosys =
    "[DRIVERS]\r\nMFC=0,mfc_init,mfc.o\r\nFIPIO=4,fipio_init,fipio.o\r\n"
    "\r\n[END SECTION]\r\nEND=1\r\n";

// Counts the writes of the new iosys.ini; with `alias`, the copy of zz.ini
// also rewrites the new iosys.ini, after (with `after_steps_read`) the
// steps have read it.
class WatchingFileSystem : public platform::FileSystemWrapper {
 public:
  WatchingFileSystem(bool alias, bool after_steps_read)
      : FileSystemWrapper(platform::HostFileSystem()),
        alias_(alias),
        after_steps_read_(after_steps_read) {}

  platform::Error ReadFile(const std::string& path,
                           std::string* data) override {
    platform::Error error = target_.ReadFile(path, data);
    // Told once the read is over, so that the copy's change always comes
    // after it.
    if (is_new_iosys(path)) {
      std::lock_guard lock(mutex_);
      new_iosys_read_ = true;
      read_.notify_all();
    }
    return error;
  }
  platform::Error WriteFileAtomic(const std::string& path,
                                  std::string_view data) override {
    if (is_new_iosys(path)) {
      std::lock_guard lock(mutex_);
      ++iosys_writes_;
    }
    return target_.WriteFileAtomic(path, data);
  }
  platform::Error CopyFile(const std::string& from,
                           const std::string& to) override {
    if (alias_ && to.find("zz.ini") != std::string::npos) {
      if (after_steps_read_) {
        std::unique_lock lock(mutex_);
        read_.wait_for(lock, std::chrono::seconds(20),
                       [this] { return new_iosys_read_; });
      }
      std::string new_iosys = to.substr(0, to.size() - 6) + "iosys.ini";
      platform::Error written = target_.WriteFileAtomic(new_iosys, kChangedIosys);
      if (!written.ok()) return written;
    }
    return target_.CopyFile(from, to);
  }

  int iosys_writes() {
    std::lock_guard lock(mutex_);
    return iosys_writes_;
  }

 private:
  static bool is_new_iosys(const std::string& path) {
    return path.find("new") != std::string::npos &&
           path.find("iosys.ini") != std::string::npos;
  }

  const bool alias_;
  const bool after_steps_read_;
  std::mutex mutex_;
  std::condition_variable read_;
  bool new_iosys_read_ = false;
  int iosys_writes_ = 0;
};

struct RunOutcome {
  int result = 0;
  std::string log;
  std::string told;  // what the run told of, described
  std::map<std::string, std::string> files;  // new INIT, by name
  int iosys_writes = 0;
};

RunOutcome run(bool ahead, bool alias) {
  platform::testing::TempDir scratch;
  fs::copy(kFixture, scratch.path(), fs::copy_options::recursive);
  scratch.Write("old/INIT/zz.ini", "[ZZ]\r\nA=1\r\n");
  scratch.Write("new/INIT/zz.ini", "[ZZ]\r\nA=0\r\n");
  // Where the steps keep their turn, nothing reads before the copy.
  WatchingFileSystem watching(
      alias, /*after_steps_read=*/ahead && !platform::OpenFilesBlockWrites());
  const platform::ScopedFileSystem installed(watching);
  set_io_steps_ahead(ahead);
  std::string old_install = scratch / "old";
  std::string new_install = scratch / "new";
  char program[] = "inilifter";
  char bar[] = "|";
  char* argv[] = {program, old_install.data(), bar, new_install.data(),
                  nullptr};
  const std::string log_path = scratch / "run.log";
  RunOutcome outcome;
  RunEventRecord told;
  ::testing::internal::CaptureStdout();
  outcome.result = init_convert(4, argv, log_path.c_str(), told);
  ::testing::internal::GetCapturedStdout();
  set_io_steps_ahead(true);
  // Paths in the log name the scratch folder, which differs per run (and is
  // logged in lower case on Windows).
  outcome.log = HostFileContents(log_path);
  std::string root = scratch / "";
  const std::string lower_root = platform::LowerCased(root);
  outcome.told = convert_test::describe_events(told);
  for (std::string* named : {&outcome.log, &outcome.told}) {
    for (const std::string& text : {root, lower_root}) {
      for (std::size_t at = 0;
           (at = named->find(text, at)) != std::string::npos;) {
        named->replace(at, text.size(), "{ROOT}");
      }
    }
  }
  for (const auto& entry : fs::directory_iterator(scratch / "new/INIT")) {
    outcome.files[entry.path().filename().string()] =
        HostFileContents(entry.path());
  }
  outcome.iosys_writes = watching.iosys_writes();
  return outcome;
}

TEST(StepsAhead, EndAsARunInTurnDoes) {
  for (bool alias : {false, true}) {
    SCOPED_TRACE(alias ? "the copy rewrites the new iosys.ini"
                       : "the copy leaves the steps' files alone");
    const RunOutcome in_turn = run(/*ahead=*/false, alias);
    const RunOutcome ahead = run(/*ahead=*/true, alias);
    EXPECT_EQ(ahead.result, in_turn.result);
    EXPECT_EQ(ahead.log, in_turn.log);
    EXPECT_EQ(ahead.files, in_turn.files);
    // Told once, in the log's order, whether the steps' work ahead stood or
    // was dropped and done again.
    EXPECT_EQ(ahead.told, in_turn.told);
    EXPECT_EQ(convert_test::describe_log(ahead.log), ahead.told);
    ASSERT_EQ(in_turn.result, 0) << in_turn.log;
    // In turn, the steps flush the new iosys.ini four times.
    EXPECT_EQ(in_turn.iosys_writes, 4);
    if (alias) {
      // The driver the copy listed was looked for, both ways.
      EXPECT_NE(ahead.log.find("FIPIO found"), std::string::npos);
      // The steps had read the file before the copy changed it: their work
      // was dropped and done again in turn.
      EXPECT_EQ(ahead.iosys_writes, 4);
    } else if (platform::OpenFilesBlockWrites()) {
      // Here the steps' reads could make a copy fail: they keep their turn.
      EXPECT_EQ(ahead.iosys_writes, 4);
    } else {
      // Ahead, the held edits are written once, when the steps' turn comes.
      EXPECT_EQ(ahead.iosys_writes, 1);
    }
  }
}

}  // namespace
