// How the program's heap treats large blocks.
#pragma once

namespace platform {

// Blocks of a quarter megabyte and more are returned to the system as soon
// as they are freed. A report of a large folder makes and frees texts of
// many megabytes on several threads; glibc's allocator otherwise raises its
// bound for such blocks after the first is freed and keeps the later ones
// in per-thread heaps, where the freed room stays part of the process
// (measured: 160 MB resident where 85 MB were in use). Windows gives blocks
// this large their own pages already: nothing to do there.
void ReturnLargeBlocksWhenFreed();

}  // namespace platform
