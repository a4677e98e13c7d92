// Control over the profile operations' document cache.
#pragma once

namespace profile {

// Writes every document with unwritten edits. Returns false when any write
// failed. Also runs at normal program exit.
bool FlushAll();

// Forgets every document without writing it (tests start from the files).
void DropCacheForTesting();

}  // namespace profile
