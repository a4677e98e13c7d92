// Programs started as child processes: a batch runs each job in one of its
// own, so that a job's crash or hang ends that job and nothing else.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/error.h"

namespace platform {

class ChildProcess {
 public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // A child still running is killed and waited for: none outlives its
  // owner unseen.
  ~ChildProcess();

  // Starts the executable at the host path `program` with `args` after its
  // own name. Its standard output and error go to the streams `out` and
  // `err` (files, OpenTemporaryStream say), its standard input reads
  // nothing. On failure nothing runs.
  Error Start(const std::string& program, const std::vector<std::string>& args,
              std::FILE* out, std::FILE* err);

  bool running() const { return running_; }
  // Ends the child at once; WaitForAny then reports it, killed.
  void Kill();

  // Once it has ended: whether it exited by itself and with which code (as
  // the program returned it: -1 stays -1).
  bool exited() const { return exited_; }
  int exit_code() const { return exit_code_; }
  // How it ended, in words: "exit code 0", "killed", "signal 11".
  std::string HowItEnded() const;

  // Host's own: the POSIX process id or the Windows process handle.
  struct Handle;

 private:
  friend std::optional<std::size_t> WaitForAny(
      std::span<ChildProcess* const> children,
      std::chrono::milliseconds timeout);
  // Collects the child's end if it has ended; true when it has.
  bool Reap(bool block);

  Handle* handle_ = nullptr;
  bool running_ = false;
  bool killed_ = false;
  bool exited_ = false;
  int exit_code_ = 0;
  int signal_ = 0;
};

// Waits until one of the running `children` ends, or `timeout` passes.
// Returns the index of one that ended (its end collected), else nothing.
// Children not running are passed over.
std::optional<std::size_t> WaitForAny(std::span<ChildProcess* const> children,
                                      std::chrono::milliseconds timeout);

// Processors this machine runs on, at least 1.
unsigned ProcessorCount();

}  // namespace platform
