/*
 * Checks that a log line reaches the file and the listener unchanged. It also checks that a record
 * shared by threads keeps each thread's events in that thread's order, and that a replay appends
 * in the order heard, after what the target already held.
 */
#include "convert/run_events.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "convert/test_support.h"

namespace {

using convert_test::describe_events;
using convert_test::MemoryLog;

// `prefix` and the number, appended piece by piece: GCC 12 warns falsely of
// overlap in "S" + text in a Release build for Windows.
std::string numbered(const std::string& prefix, int n) {
  std::string text = prefix;
  text += std::to_string(n);
  return text;
}

TEST(LogLine, WritesTheLineAndTellsItWithoutItsEnd) {
  // Longer than a first formatting buffer, and holding a "%" of its own.
  const std::string path = "c:\\old\\" + std::string(300, 'p') + "%s\\init\\";
  MemoryLog log;
  log_warning(log.get(), log.events(), "STEP: warning: %s missing (%d)",
              path.c_str(), 7);
  log_error(log.get(), log.events(), "STEP: ERROR: writing %s failed",
            "x.ini");
  // Each line in the log ends with "\n", while the events get the same text without it.
  EXPECT_EQ(log.text(), "STEP: warning: " + path +
                            " missing (7)\nSTEP: ERROR: writing x.ini failed\n");
  EXPECT_EQ(describe_events(log.events()),
            "copied: 0\nwarning: STEP: warning: " + path +
                " missing (7)\nerror: STEP: ERROR: writing x.ini failed\n");
}

// The copy's walk and the steps run ahead tell from threads of their own.
TEST(RunEventRecord, KeepsEveryThreadsEventsInTheirOrder) {
  constexpr int kThreads = 4;
  constexpr int kEach = 500;
  RunEventRecord record;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&record, t] {
      for (int i = 0; i < kEach; ++i) {
        record.FileCopied();
        // The text is "t:i": thread 2's item 7 gives "2:7", so each entry names its thread and its
        // place there.
        const std::string text = numbered(numbered("", t) + ":", i);
        // The kind cycles with i: 0 is a warning, 1 a wrong entry, 2 an error, then again.
        switch (i % 3) {
          case 0: record.Warning(text); break;
          case 1: record.WrongEntry(numbered("S", t), text); break;
          default: record.Error(text); break;
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();

  // Every copy from every thread is counted: 4 threads of 500 give 2000.
  EXPECT_EQ(record.files_copied(), std::size_t{kThreads * kEach});
  // next[t] is the index expected from thread t. Threads may interleave freely, but each thread's
  // own entries must run 0, 1, 2 in order.
  std::vector<int> next(kThreads, 0);
  const std::vector<RunEventRecord::Heard> heard = record.heard();
  ASSERT_EQ(heard.size(), std::size_t{kThreads * kEach});
  for (const RunEventRecord::Heard& h : heard) {
    // The thread number is the text before the colon.
    const int t = std::stoi(h.text.substr(0, h.text.find(':')));
    const int i = next[static_cast<std::size_t>(t)]++;
    EXPECT_EQ(h.text, numbered(numbered("", t) + ":", i));
    const RunEventRecord::Kind kinds[] = {RunEventRecord::Kind::kWarning,
                                          RunEventRecord::Kind::kWrongEntry,
                                          RunEventRecord::Kind::kError};
    EXPECT_EQ(h.kind, kinds[i % 3]);
    // Only wrong entries carry a section. For warnings and errors it stays empty.
    EXPECT_EQ(h.section, i % 3 == 1 ? numbered("S", t) : "");
  }
}

TEST(RunEventRecord, ReplaysWhatItHeardInOrder) {
  RunEventRecord first;
  first.FileCopied();
  first.FileCopied();
  first.Error("e1");
  first.WrongEntry("MFC", "PORTIN1=X");
  first.Warning("w1");
  first.Error("e2");
  RunEventRecord second;
  second.Warning("before");
  // The replay adds after "before": the copy count becomes 2, and the other events keep first's
  // order.
  first.ReplayInto(second);
  EXPECT_EQ(describe_events(second),
            "copied: 2\nwarning: before\nerror: e1\n"
            "wrong entry: [MFC] PORTIN1=X\nwarning: w1\nerror: e2\n");
}

}  // namespace
