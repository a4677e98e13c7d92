// A stdio stream over bytes held in memory, for file systems that keep
// files in memory (the preview's overlay).
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace platform {

// Called once, when the stream is closed, with the stream's final bytes and
// whether anything was written through it.
using MemoryStreamClosed = std::function<void(std::string bytes, bool written)>;

// Whether this host can make memory streams (not yet on Windows).
bool MemoryStreamsAvailable();

// Opens a stream positioned at the start of `bytes`, for reading, and for
// writing too when `writable`. Returns nullptr when no stream can be made.
std::FILE* OpenMemoryStream(std::string bytes, bool writable,
                            MemoryStreamClosed on_close);

}  // namespace platform
