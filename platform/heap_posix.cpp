#include "platform/heap.h"

#include <cstdlib>  // defines __GLIBC__ where glibc is the C library

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace platform {

void ReturnLargeBlocksWhenFreed() {
#if defined(__GLIBC__)
  // A fixed bound also stops the allocator from raising it.
  mallopt(M_MMAP_THRESHOLD, 256 * 1024);
#endif
}

}  // namespace platform
