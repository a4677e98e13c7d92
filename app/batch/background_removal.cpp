/*
 * Removes queued folders one at a time on a worker thread started by the first Add. Finish lets
 * the worker empty the queue, joins it, then clears finishing_ so that a later Add starts a fresh
 * worker.
 */
#include "app/batch/background_removal.h"

#include <utility>

#include "app/backup/init_backup.h"

void BackgroundRemoval::Add(std::string folder) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    folders_.push_back(std::move(folder));
  }
  if (!thread_.joinable()) thread_ = std::thread([this] { Work(); });
  added_.notify_one();
}

void BackgroundRemoval::Finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    finishing_ = true;
  }
  added_.notify_one();
  if (thread_.joinable()) thread_.join();
  finishing_ = false;
}

void BackgroundRemoval::Work() {
  for (;;) {
    std::string folder;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      added_.wait(lock, [this] { return !folders_.empty() || finishing_; });
      // Reached only when finishing and nothing is left.
      if (folders_.empty()) return;
      folder = std::move(folders_.front());
      folders_.pop_front();
    }
    RemoveFolderTree(folder);
  }
}
