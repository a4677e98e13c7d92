#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/child_process.h"

extern char** environ;

namespace platform {

struct ChildProcess::Handle {
  pid_t pid = -1;
};

ChildProcess::~ChildProcess() {
  if (running_) {
    Kill();
    Reap(true);
  }
  delete handle_;
}

Error ChildProcess::Start(const std::string& program,
                          const std::vector<std::string>& args,
                          std::FILE* out, std::FILE* err) {
  if (running_) return Error(Error::kSharingViolation, program);
  std::fflush(out);
  std::fflush(err);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fileno(out), 1);
  posix_spawn_file_actions_adddup2(&actions, fileno(err), 2);
  std::vector<char*> argv;
  std::string name = program;
  argv.push_back(name.data());
  std::vector<std::string> copies = args;
  for (std::string& arg : copies) argv.push_back(arg.data());
  argv.push_back(nullptr);
  pid_t pid = -1;
  int failed = posix_spawn(&pid, program.c_str(), &actions, nullptr,
                           argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) return PosixError(program, failed);
  if (handle_ == nullptr) handle_ = new Handle;
  handle_->pid = pid;
  running_ = true;
  killed_ = exited_ = false;
  exit_code_ = signal_ = 0;
  return Error();
}

void ChildProcess::Kill() {
  if (!running_) return;
  killed_ = true;
  kill(handle_->pid, SIGKILL);
}

bool ChildProcess::Reap(bool block) {
  if (!running_) return false;
  int status = 0;
  pid_t done;
  do {
    done = waitpid(handle_->pid, &status, block ? 0 : WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == 0) return false;
  running_ = false;
  if (done < 0) {  // not ours to wait for any more: count it as lost
    signal_ = SIGKILL;
    return true;
  }
  if (WIFEXITED(status)) {
    exited_ = true;
    // The program's -1 arrives as 255.
    exit_code_ = static_cast<signed char>(WEXITSTATUS(status));
  } else if (WIFSIGNALED(status)) {
    signal_ = WTERMSIG(status);
  }
  return true;
}

std::string ChildProcess::HowItEnded() const {
  if (running_) return "running";
  if (exited_) return "exit code " + std::to_string(exit_code_);
  if (killed_) return "killed";
  return "signal " + std::to_string(signal_);
}

std::optional<std::size_t> WaitForAny(std::span<ChildProcess* const> children,
                                      std::chrono::milliseconds timeout) {
  // A short poll: the batch waits on a handful of children, and a signal
  // handler for SIGCHLD would be the program's only one.
  const auto until = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    bool any = false;
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (children[i] == nullptr || !children[i]->running()) continue;
      any = true;
      if (children[i]->Reap(false)) return i;
    }
    if (!any || std::chrono::steady_clock::now() >= until) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

unsigned ProcessorCount() {
  unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

}  // namespace platform
