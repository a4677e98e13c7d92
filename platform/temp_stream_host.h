// What each host gives the shared scratch-stream code (temp_stream.cpp).
#pragma once

#include <cstdio>

namespace platform {

// An empty stream, open for reading and writing as bytes, for a file that
// a file system keeps elsewhere; nullptr when none can be made.
std::FILE* OpenFileStandIn();

// Switches `stream` to read and write as the host's streams of disk files
// do (`text`), or to the bytes as they lie.
void SetStreamTextMode(std::FILE* stream, bool text);

}  // namespace platform
