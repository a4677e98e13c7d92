#include "platform/work_pool.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <utility>

namespace platform {
namespace {

// Beyond this, more threads only wait on the same disk.
constexpr unsigned kMaxWorkThreads = 4;

std::atomic<unsigned> g_threads_override{0};

}  // namespace

unsigned DefaultWorkThreads() {
  if (unsigned chosen = g_threads_override.load(); chosen != 0) return chosen;
  // Two per core: a copy that cuts a file shorter can wait on the disk for
  // longer than the copy takes (where freed blocks are discarded at once),
  // and another copy then uses the core meanwhile.
  const unsigned cores = std::max(std::thread::hardware_concurrency(), 1u);
  return std::min(2 * cores, kMaxWorkThreads);
}

ScopedWorkThreads::ScopedWorkThreads(unsigned threads)
    : previous_(g_threads_override.exchange(threads)) {}

ScopedWorkThreads::~ScopedWorkThreads() { g_threads_override = previous_; }

WorkPool::WorkPool(unsigned threads) {
  if (threads == 0) threads = DefaultWorkThreads();
  if (threads < 2) return;
  for (unsigned i = 0; i < threads; ++i) {
    try {
      threads_.emplace_back([this] { Serve(); });
    } catch (const std::system_error&) {
      break;  // fewer workers, or none: jobs then run on the caller's thread
    }
  }
}

WorkPool::~WorkPool() {
  {
    std::lock_guard lock(mutex_);
    ending_ = true;
  }
  queued_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void WorkPool::Run(Job& job) {
  job.error_ = job.work_();
  job.work_ = nullptr;
}

std::shared_ptr<const WorkPool::Job> WorkPool::Add(
    std::function<Error()> work) {
  auto job = std::make_shared<Job>();
  job->work_ = std::move(work);
  if (threads_.empty()) {
    Run(*job);
    job->done_ = true;
    return job;
  }
  bool wake = false;
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(job);
    wake = idle_workers_ > 0;
  }
  if (wake) queued_.notify_one();
  return job;
}

bool WorkPool::Done(const Job& job) {
  return job.done_.load(std::memory_order_acquire);
}

void WorkPool::Wait(const Job& job) {
  if (Done(job)) return;
  std::unique_lock lock(mutex_);
  awaited_ = &job;
  done_.wait(lock, [&] { return Done(job); });
  awaited_ = nullptr;
}

void WorkPool::Serve() {
  std::unique_lock lock(mutex_);
  for (;;) {
    if (queue_.empty() && !ending_) {
      ++idle_workers_;
      queued_.wait(lock, [this] { return ending_ || !queue_.empty(); });
      --idle_workers_;
    }
    if (queue_.empty()) return;  // ending, and nothing left to run
    std::shared_ptr<Job> job = std::move(queue_.front());
    queue_.pop_front();
    lock.unlock();
    Run(*job);
    lock.lock();
    // Set under the lock, so that a caller about to wait cannot miss it.
    job->done_.store(true, std::memory_order_release);
    if (awaited_ == job.get()) done_.notify_all();
  }
}

}  // namespace platform
