/*
 * Defines each thread's memos and their flag, and fills the memo slots in turn with the pins that
 * look-ups found.
 */
#include "platform/folder_memo.h"

#include <utility>

namespace platform::internal {

thread_local bool t_folder_memos_gone = false;
thread_local FolderMemos t_folder_memos;

void FolderMemos::Remember(std::string_view folder, std::string prefix,
                           PinnedHit* hit) {
  Memo& memo = memo_[next_];
  // With two slots taken in turn, each Remember overwrites the one written longest ago.
  next_ = (next_ + 1) % kMemos;
  memo.text.assign(folder);
  memo.prefix = std::move(prefix);
  memo.listing = hit->listing;
  memo.resolution = hit->resolution;
  memo.key = std::move(hit->key);
  memo.epoch = hit->epoch;
  memo.valid = true;
}

}  // namespace platform::internal
