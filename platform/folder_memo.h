// Internal to platform/ on POSIX: each thread's memo of the last few pinned
// folders it mapped texts in, which maps the next text there with no parse,
// no key and one shared hold of the path cache's lock. A folder walk's
// worker maps a source and a destination per file; a profile call pins its
// file's folder and maps the file twice.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>

#include "platform/listing_cache.h"
#include "platform/path_cache.h"
#include "platform/resolution_cache.h"

namespace platform::internal {

// What a look-up of a text in a pinned folder found: the folder's cached
// listing (null when the folder does not exist) as of the cache's `epoch`.
struct PinnedHit {
  bool pinned = false;
  const Listing* listing = nullptr;
  Listed listed = Listed::kUnknown;  // the last component
  std::uint64_t epoch = 0;
  Resolution* resolution = nullptr;  // the pinned mapping, and its key
  std::string key;
};

// Set when the calling thread's memos are gone, which happens: the INI cache
// flushes pending edits in an exit handler, after the main thread's
// thread_local objects are destroyed. Has no destructor, so it can be read
// then.
extern thread_local bool t_folder_memos_gone;

// Each memo holds the folder part of a text as spelled, the host folder it
// maps to (with its separator), the folder's cached listing and its pinned
// mapping with the mapping's key; good while the cache's epoch is unchanged
// (the pin then still holds and the listing is still there).
class FolderMemos {
 public:
  FolderMemos() = default;
  FolderMemos(const FolderMemos&) = delete;
  FolderMemos& operator=(const FolderMemos&) = delete;
  // There is one per thread, t_folder_memos.
  ~FolderMemos() { t_folder_memos_gone = true; }

  // Maps the text `folder` + `leaf` when a memo of `folder` still holds:
  // *out (empty) gets the host path and *listed (when given) what the
  // folder's listing says of `leaf`. False, with nothing set, otherwise.
  // Always inlined: a call alone would add a twentieth to the mapping of
  // nearly every path a folder walk's worker maps.
  [[gnu::always_inline]] bool Map(PathCache& cache, std::string_view folder,
                                  std::string_view leaf, Listed* listed,
                                  std::string* out) {
    for (Memo& memo : memo_) {
      if (!memo.valid || memo.text != folder) continue;
      std::shared_lock shared(cache.mutex);
      if (memo.epoch != cache.Epoch()) {
        memo.valid = false;
        return false;
      }
      const std::string* actual =
          memo.listing != nullptr ? memo.listing->Find(leaf) : nullptr;
      out->reserve(memo.prefix.size() + leaf.size());
      *out += memo.prefix;
      *out += actual != nullptr ? *actual : leaf;
      if (listed != nullptr && memo.listing != nullptr) {
        *listed = ListedAs(*memo.listing, actual);
      }
      return true;
    }
    return false;
  }

  // Remembers `hit`, found for a text in folder `folder` whose host path
  // starts with `prefix`; it replaces the oldest memo.
  void Remember(std::string_view folder, std::string prefix, PinnedHit* hit);

  // Counts one more pin (AddPin) of the mapping of `folder` when a memo of it
  // still holds: *key and *host get the mapping's key and host folder.
  bool Pin(PathCache& cache, std::string_view folder, std::string* key,
           std::string* host) {
    for (Memo& memo : memo_) {
      if (!memo.valid || memo.resolution == nullptr || memo.text != folder) {
        continue;
      }
      std::lock_guard lock(cache.mutex);
      if (memo.epoch != cache.Epoch()) {
        memo.valid = false;
        return false;
      }
      AddPin(cache, *memo.resolution, host);
      *key = memo.key;
      return true;
    }
    return false;
  }

 private:
  struct Memo {
    std::string text;
    std::string prefix;
    const Listing* listing = nullptr;
    Resolution* resolution = nullptr;
    std::string key;
    std::uint64_t epoch = 0;
    bool valid = false;
  };
  static constexpr std::size_t kMemos = 2;

  Memo memo_[kMemos];
  std::size_t next_ = 0;
};

// The calling thread's own.
extern thread_local FolderMemos t_folder_memos;

// The calling thread's memos; null once they are gone.
inline FolderMemos* ThreadFolderMemos() {
  return t_folder_memos_gone ? nullptr : &t_folder_memos;
}

}  // namespace platform::internal
