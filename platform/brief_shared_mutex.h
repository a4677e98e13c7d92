// A shared mutex for holds that last well under a microsecond.
#pragma once

#include <shared_mutex>

namespace platform::internal {

// Tries for a short while before it sleeps: a thread put to sleep and woken
// again costs more in system calls than the holds it waits for. Meets the
// SharedMutex requirements (std::lock_guard, std::shared_lock).
class BriefSharedMutex {
 public:
  void lock() {
    if (!Tries([this] { return mutex_.try_lock(); })) mutex_.lock();
  }
  void unlock() { mutex_.unlock(); }
  void lock_shared() {
    if (!Tries([this] { return mutex_.try_lock_shared(); })) {
      mutex_.lock_shared();
    }
  }
  void unlock_shared() { mutex_.unlock_shared(); }

 private:
  // Whether `try_once` succeeded within a few tries.
  template <typename TryOnce>
  static bool Tries(TryOnce try_once) {
    for (int i = 0; i < 64; ++i) {
      if (try_once()) return true;
#if defined(__x86_64__) || defined(__i386__)
      __builtin_ia32_pause();
#endif
    }
    return false;
  }
  std::shared_mutex mutex_;
};

}  // namespace platform::internal
