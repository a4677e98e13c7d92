// Runs jobs on worker threads and lets the caller take their results in the
// order it queued them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/error.h"

namespace platform {

// Number of worker threads a WorkPool of 0 threads gets: two per core, at
// most a few (copies wait on the disk as much as on the processor).
unsigned DefaultWorkThreads();

// Sets the number of threads a WorkPool of 0 threads gets, for this object's
// lifetime (tests compare a one-thread run with a many-thread one).
class ScopedWorkThreads {
 public:
  explicit ScopedWorkThreads(unsigned threads);
  ~ScopedWorkThreads();
  ScopedWorkThreads(const ScopedWorkThreads&) = delete;
  ScopedWorkThreads& operator=(const ScopedWorkThreads&) = delete;

 private:
  unsigned previous_;
};

class WorkPool {
 public:
  // A queued job: its work, then what it returned.
  class Job {
   public:
    bool ok() const { return error_.ok(); }
    const Error& error() const { return error_; }

   private:
    friend class WorkPool;
    std::function<Error()> work_;
    std::atomic<bool> done_{false};
    Error error_;
  };

  // `threads` 0: DefaultWorkThreads(). With one thread (or when no thread
  // can be started) every job runs at once on the caller's thread.
  explicit WorkPool(unsigned threads = 0);
  // Waits for every queued job.
  ~WorkPool();
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  // Queues `work`, which returns its outcome. The work object is destroyed
  // on the thread that ran it, as soon as it has run.
  std::shared_ptr<const Job> Add(std::function<Error()> work);
  // Whether `job` has run.
  bool Done(const Job& job);
  // Waits until `job` has run.
  void Wait(const Job& job);

 private:
  static void Run(Job& job);
  void Serve();

  std::mutex mutex_;
  std::condition_variable queued_;  // a job was queued, or the pool ends
  std::condition_variable done_;    // a job has run
  std::deque<std::shared_ptr<Job>> queue_;
  bool ending_ = false;
  // Who sleeps on the two conditions: a wake-up costs a system call, and
  // nobody needs one while all are busy.
  unsigned idle_workers_ = 0;
  const Job* awaited_ = nullptr;  // the job the caller waits for
  std::vector<std::thread> threads_;
};

}  // namespace platform
