// Control over the profile operations' document cache.
#pragma once

#include <string>
#include <vector>

namespace profile {

// Writes every document with unwritten edits. Returns false when any write
// failed. Also runs at normal program exit.
bool FlushAll();

// Forgets every document without writing it (tests start from the files).
void DropCacheForTesting();

// While an object of this class lives, flushes write nothing and report
// success: edits stay pending. Work done ahead of its turn keeps its writes
// in memory until it is known to stand.
class HeldWrites {
 public:
  HeldWrites();
  ~HeldWrites();
  HeldWrites(const HeldWrites&) = delete;
  HeldWrites& operator=(const HeldWrites&) = delete;
};

// Path texts of the documents with unwritten edits.
std::vector<std::string> FilesWithPendingEdits();

// Forgets the document of `file`, unwritten edits too: the next call reads
// the file again.
void DropFile(const std::string& file);

}  // namespace profile
