// Folders the batch removes on a thread of its own while the jobs run: a
// job's saved INIT, once the job has ended, costs the freeing of every file
// the run replaced (the volume may discard their blocks one by one), which
// need not hold up the start of the next job.
#pragma once

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

class BackgroundRemoval {
 public:
  BackgroundRemoval() = default;
  BackgroundRemoval(const BackgroundRemoval&) = delete;
  BackgroundRemoval& operator=(const BackgroundRemoval&) = delete;
  ~BackgroundRemoval() { Finish(); }

  // Removes `folder` (RemoveFolderTree) soon. What stays (a failure, or a
  // kill first) lies under a name the next start of the batch removes.
  void Add(std::string folder);

  // Waits until every folder added is removed.
  void Finish();

 private:
  void Work();

  std::mutex mutex_;
  std::condition_variable added_;
  std::deque<std::string> folders_;
  bool finishing_ = false;
  std::thread thread_;
};
