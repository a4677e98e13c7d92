#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>
#include <vector>

#include "platform/child_process.h"

extern char** environ;

namespace platform {

struct ChildProcess::Handle {
  pid_t pid = -1;
  // Readable once the child has ended (Linux 5.3 and later), else -1:
  // waiting on it wakes the batch at the child's end, not at its next poll.
  int ended_fd = -1;

  void CloseEndedFd() {
    if (ended_fd >= 0) close(ended_fd);
    ended_fd = -1;
  }
};

namespace {

// Close-on-exec as pidfd_open makes it: later children never hold it.
int OpenEndedFd(pid_t pid) {
#ifdef SYS_pidfd_open
  const long fd = syscall(SYS_pidfd_open, pid, 0);
  return fd >= 0 ? static_cast<int>(fd) : -1;
#else
  (void)pid;
  return -1;
#endif
}

}  // namespace

ChildProcess::~ChildProcess() {
  if (running_) {
    Kill();
    Reap(true);
  }
  if (handle_ != nullptr) handle_->CloseEndedFd();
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
  handle_->CloseEndedFd();
  handle_->ended_fd = OpenEndedFd(pid);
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
  handle_->CloseEndedFd();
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
  // Where every running child has its descriptor, one wait on them all;
  // else a short poll (a signal handler for SIGCHLD would be the program's
  // only one).
  std::vector<pollfd> ended;
  std::vector<std::size_t> index;
  bool all_have_fds = true;
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (children[i] == nullptr || !children[i]->running()) continue;
    if (children[i]->handle_->ended_fd < 0) all_have_fds = false;
    ended.push_back({children[i]->handle_->ended_fd, POLLIN, 0});
    index.push_back(i);
  }
  if (ended.empty()) return std::nullopt;
  if (all_have_fds) {
    int ready;
    do {
      ready = poll(ended.data(), ended.size(), static_cast<int>(timeout.count()));
    } while (ready < 0 && errno == EINTR);
    for (std::size_t k = 0; ready > 0 && k < ended.size(); ++k) {
      if (ended[k].revents != 0 && children[index[k]]->Reap(false)) {
        return index[k];
      }
    }
    if (ready != 0) {
      // Ready but not yet reapable, or poll failed: the poll below decides.
      timeout = std::chrono::milliseconds(0);
    } else {
      return std::nullopt;
    }
  }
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
