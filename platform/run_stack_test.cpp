// The run's layers: which of them a call reaches, and that each is gone
// again with the object that stacked it.
#include "platform/run_stack.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "platform/testing/memory_file_system.h"

namespace platform {
namespace {

using testing::MemoryFileSystem;

// Reads through whatever Fs() is installed now; "(missing)" marks a failed read, so it cannot be
// mistaken for an empty file.
std::string Read(const std::string& path) {
  std::string data;
  return Fs().ReadFile(path, &data).ok() ? data : "(missing)";
}

TEST(RunStack, WritesAreRecordedAndLandOnlyOutsideAPreview) {
  // In a preview the overlay keeps the write, so Fs() reads "new" while memory still holds "old".
  // Once the stack is gone, Fs() is memory again and shows only what landed.
  for (bool preview : {false, true}) {
    SCOPED_TRACE(preview ? "preview" : "real run");
    MemoryFileSystem memory;
    memory.AddFile("/init/a.ini", "old");
    const ScopedFileSystem installed(memory);
    {
      RunStack stack({.preview = preview, .watched_folder = "/init"});
      EXPECT_EQ(&Fs(), &stack.writes());
      ASSERT_TRUE(Fs().WriteFileAtomic("/init/a.ini", "new").ok());
      ASSERT_TRUE(Fs().WriteFileAtomic("/elsewhere.ini", "x").ok());
      EXPECT_EQ(Read("/init/a.ini"), "new");
      EXPECT_EQ(memory.Contents("/init/a.ini"), preview ? "old" : "new");
      const auto written = stack.writes().Written();
      ASSERT_EQ(written.size(), 1u);  // only below the watched folder
      // before_rewrite is the content found before the first write, "old" in both kinds of run.
      EXPECT_EQ(written.begin()->second.before_rewrite.bytes, "old");
    }
    EXPECT_EQ(&Fs(), &memory);
    EXPECT_EQ(Read("/init/a.ini"), preview ? "old" : "new");
  }
}

TEST(RunStack, ReadsAheadRecordsOnlyItsOwnThreadAndLeavesWithItsObject) {
  MemoryFileSystem memory;
  memory.AddFile("/init/a.ini", "old");
  const ScopedFileSystem installed(memory);
  RunStack stack({.watched_folder = "/init"});
  {
    RunStack::ReadsAhead reads;
    EXPECT_EQ(&Fs(), &reads.recorder());
    // Only this thread starts a Recording, so its read is recorded and its write is refused. The
    // main thread's write below passes through to the write recorder.
    std::thread ahead([&reads] {
      const ReadRecorder::Recording recording(reads.recorder());
      EXPECT_EQ(Read("/init/a.ini"), "old");
      EXPECT_FALSE(Fs().WriteFileAtomic("/init/b.ini", "refused").ok());
    });
    ahead.join();
    // Another thread passes through, down to the write recorder.
    ASSERT_TRUE(Fs().WriteFileAtomic("/init/c.ini", "mine").ok());
    EXPECT_FALSE(reads.recorder().StillReadsAlike());  // the refused write
  }
  // With the ReadsAhead gone, the write recorder is on top again: b.ini never landed, and c.ini is
  // the only recorded write.
  EXPECT_EQ(&Fs(), &stack.writes());
  EXPECT_EQ(memory.Contents("/init/b.ini"), std::nullopt);
  EXPECT_EQ(memory.Contents("/init/c.ini"), "mine");
  const auto written = stack.writes().Written();
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written.begin()->second.path, "/init/c.ini");
}

}  // namespace
}  // namespace platform
