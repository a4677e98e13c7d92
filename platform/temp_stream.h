// Scratch streams on the host's disk: for what is too large to hold in
// memory for a while (a long report before its totals are known), and for
// the streams of files that a file system keeps elsewhere (the preview's
// overlay), which must read and write as the host's own file streams do.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace platform {

// A new, empty file in the host's temporary folder (never in either
// installation), open for reading and writing as bytes; it is removed when
// the stream is closed or the process ends. nullptr when none can be made.
std::FILE* OpenTemporaryStream();

// A temporary file as above holding `bytes` (on Linux one in memory only,
// which no disk ever sees), as a stream positioned at the
// start that reads and writes as the host's streams of disk files do
// (Windows: text mode, a line break written as CR LF). nullptr when none can
// be made.
std::FILE* OpenTemporaryFileStream(std::string_view bytes);

// The bytes the temporary file of a stream from OpenTemporaryFileStream or
// OpenTemporaryStream holds now, as they lie in the file. False when they
// cannot be read. The stream stays open, at no particular position.
bool ReadTemporaryFile(std::FILE* stream, std::string* bytes);

}  // namespace platform
