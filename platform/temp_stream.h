// A scratch stream on the host's disk, for what is too large to hold in
// memory for a while (a long report before its totals are known).
#pragma once

#include <cstdio>

namespace platform {

// A new, empty file in the host's temporary folder (never in either
// installation), open for reading and writing as bytes; it is removed when
// the stream is closed or the process ends. nullptr when none can be made.
std::FILE* OpenTemporaryStream();

}  // namespace platform
