// What a recording thread read is read again later: any answer that changed
// in between, and any change the recording thread tried, tells.
#include "platform/read_recorder.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/memory_file_system.h"

namespace platform {
namespace {

using testing::MemoryFileSystem;

// One scenario: reads made while recording, a change made directly to the memory file system after
// the recording thread has ended, and whether the record should survive that change.
struct AfterCase {
  const char* name;
  std::function<void(FileSystem&)> read;    // on the recording thread
  std::function<void(MemoryFileSystem&)> change;  // later, by others
  bool still_alike;
};

TEST(ReadRecorder, TellsWhetherWhatWasReadStillReadsTheSame) {
  const std::vector<AfterCase> cases = {
      {"nothing changed",
       [](FileSystem& fs) {
         std::string data;
         fs.ReadFile("/a/f.ini", &data);
         fs.Identify("/a/f.ini");
         fs.CanWrite("/a/f.ini");
         fs.FileKey("/a/f.ini");
       },
       [](MemoryFileSystem& fs) { fs.AddFile("/a/other.ini", "x"); }, true},
      {"same size, other bytes",
       [](FileSystem& fs) {
         std::string data;
         // The replacement content has the same length as the original, so only the digest can
         // catch the change.
         fs.ReadFile("/a/f.ini", &data);
       },
       [](MemoryFileSystem& fs) { fs.AddFile("/a/f.ini", "[S]\r\nk=2\r\n"); },
       false},
      {"a file appears where none was read",
       [](FileSystem& fs) {
         std::string data;
         // This read fails because the file is absent. Once the file exists, the replayed read
         // succeeds and no longer matches the recorded failure.
         fs.ReadFile("/a/new.ini", &data);
       },
       [](MemoryFileSystem& fs) { fs.AddFile("/a/new.ini", ""); }, false},
      {"the file turns read-only",
       [](FileSystem& fs) { fs.CanWrite("/a/f.ini"); },
       [](MemoryFileSystem& fs) {
         // CanWrite is kept as 1 or 0, so the test expects a file turning read-only to show as a
         // changed number.
         fs.SetAttributes("/a/f.ini", kAttrReadOnly);
       },
       false},
      {"the file's attributes change",
       [](FileSystem& fs) { fs.GetAttributes("/a/f.ini"); },
       [](MemoryFileSystem& fs) {
         fs.SetAttributes("/a/f.ini", kAttrReadOnly);
       },
       false},
      {"the file is replaced",
       [](FileSystem& fs) { fs.Identify("/a/f.ini"); },
       [](MemoryFileSystem& fs) {
         // The file is rewritten atomically with the same bytes, so only Identify's answer is
         // expected to differ.
         fs.WriteFileAtomic("/a/f.ini", "[S]\r\nk=1\r\n");
       },
       false},
  };
  for (const AfterCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryFileSystem memory;
    memory.AddFile("/a/f.ini", "[S]\r\nk=1\r\n");
    ReadRecorder recorder(memory);
    // Only the reader thread records; the main thread's later StillReadsAlike calls go through
    // unrecorded.
    std::thread reader([&] {
      const ReadRecorder::Recording recording(recorder);
      c.read(recorder);
    });
    reader.join();
    // Replay right after the recording must agree, so any later false comes from the change alone.
    EXPECT_TRUE(recorder.StillReadsAlike());
    c.change(memory);
    EXPECT_EQ(recorder.StillReadsAlike(), c.still_alike);
  }
}

TEST(ReadRecorder, AnAnswerThatChangedBackStillTells) {
  MemoryFileSystem memory;
  memory.AddFile("/a/f.ini", "one");
  ReadRecorder recorder(memory);
  std::thread reader([&] {
    const ReadRecorder::Recording recording(recorder);
    std::string data;
    recorder.ReadFile("/a/f.ini", &data);
    // Both reads share one key, so the second, differing answer spoils the record even though the
    // file is restored before replay.
    memory.AddFile("/a/f.ini", "two");  // meanwhile, by the copy
    recorder.ReadFile("/a/f.ini", &data);
    memory.AddFile("/a/f.ini", "one");
  });
  reader.join();
  EXPECT_FALSE(recorder.StillReadsAlike());
}

TEST(ReadRecorder, RefusesChangesOfTheRecordingThreadOnly) {
  MemoryFileSystem memory;
  memory.AddFile("/a/f.ini", "old");
  ReadRecorder recorder(memory);
  {
    const ReadRecorder::Recording recording(recorder);
    // Each change is refused while recording; the contents checked below show that none reached
    // the target.
    EXPECT_FALSE(recorder.WriteFileAtomic("/a/f.ini", "new").ok());
    EXPECT_FALSE(recorder.ClearReadOnlyAndCopy("/a/f.ini", "/a/g.ini").ok());
    EXPECT_FALSE(recorder.CreateFolder("/b").ok());
  }
  EXPECT_EQ(memory.Contents("/a/f.ini"), "old");
  EXPECT_FALSE(memory.Contents("/a/g.ini").has_value());
  EXPECT_EQ(memory.GetAttributes("/b"), kInvalidAttributes);
  // The record cannot vouch for work that tried to change a file.
  EXPECT_FALSE(recorder.StillReadsAlike());

  // Other threads pass through, unrecorded.
  ReadRecorder clean(memory);
  EXPECT_TRUE(clean.ClearReadOnlyAndCopy("/a/f.ini", "/a/g.ini").ok());
  EXPECT_TRUE(clean.WriteFileAtomic("/a/f.ini", "newer").ok());
  EXPECT_EQ(memory.Contents("/a/g.ini"), "old");
  EXPECT_TRUE(clean.StillReadsAlike());
}

}  // namespace
}  // namespace platform
