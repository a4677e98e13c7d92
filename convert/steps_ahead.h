// Conversion steps started before their turn, while the old files are still
// being copied, as if they ran after the copy.
//
// The steps read through a ReadRecorder, write their log to a scratch
// stream, tell their events to a record and keep their INI writes in memory
// (held flushes). When their turn comes, everything they read is read
// again: only when it all reads the same do their results stand, exactly as
// a run in turn would have made them; otherwise they are dropped and the
// steps run again in turn. Nothing
// else may use the INI engine until Wait returns: its cache serves one
// thread at a time.
#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include <thread>

#include "convert/run_events.h"
#include "platform/file_system.h"
#include "platform/read_recorder.h"

class StepsAhead {
 public:
  // The steps: they write their log lines to the stream given, tell the
  // events given of them and return true when one of them failed.
  using Steps = std::function<bool(std::FILE* log, RunEvents& events)>;

  // Installs the recorder as the current file system (for every thread:
  // the copy's workers pass through it) and starts `steps` on a thread of
  // their own. started() is false when that could not be done, or where
  // the steps' reads could make the copy's writes fail (Windows); the steps
  // then run in turn.
  explicit StepsAhead(Steps steps);
  ~StepsAhead();
  StepsAhead(const StepsAhead&) = delete;
  StepsAhead& operator=(const StepsAhead&) = delete;

  bool started() const { return thread_.joinable() || waited_; }

  // Waits until the steps have run; from then on the INI engine is free
  // for others, the steps' edits still held.
  void Wait();

  // At the steps' turn: when everything they read reads the same, writes
  // their held edits, appends their log lines to `log`, tells `events` what
  // they told, sets *failed when a step failed and returns true. Otherwise
  // (or when their edits cannot be written) drops their edits, having
  // written and told nothing, and returns false: run the steps again.
  bool Commit(std::FILE* log, RunEvents& events, bool* failed);

 private:
  void Drop();

  platform::ReadRecorder recorder_;
  std::unique_ptr<platform::ScopedFileSystem> installed_;
  std::FILE* scratch_ = nullptr;
  RunEventRecord told_;  // what the steps told, for their turn
  std::vector<std::string> pending_;  // files the steps left edits in
  bool steps_failed_ = false;
  bool waited_ = false;
  std::thread thread_;
};
