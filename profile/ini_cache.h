// Parsed INI documents by host path, shared by all profile calls.
//
// A document is loaded once and checked against the file's identity before
// each use, so a file changed behind the cache is read again; edits stay in
// the document (marked dirty) until the flush writes the whole file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/file_system.h"
#include "profile/ini_document.h"

namespace profile {

// INI files larger than this are refused: neither read nor written, with a
// message on standard error. A parsed document takes about twice the file's
// size in memory, and no INI file of a controller comes near it.
inline constexpr std::uint64_t kMaxIniFileSize = std::uint64_t{256} << 20;

struct CachedFile {
  std::string path_text;  // as first named; handed to the file system
  IniDocument doc;
  platform::FileIdentity identity;  // at load or last flush
  bool exists = false;              // the file was there at load
  bool dirty = false;               // edits not yet written
};

// The up-to-date document of `file` (a missing file is an empty document
// with exists == false). Unwritten edits win over a changed file. Returns
// nullptr when the file exists but cannot be read, or is larger than
// kMaxIniFileSize (reported on standard error once per version of the file);
// `why`, when given, then tells the cause (kOther for the size).
CachedFile* LookUpFile(const std::string& file, platform::Error* why = nullptr);

// Writes `file` when it has unwritten edits. Returns false when that failed;
// the edits then stay pending.
bool FlushFile(const std::string& file);

// Forgets the cause LastWriteError holds: each write call starts clean, so a
// failure elsewhere is never given as its cause.
void ClearLastWriteError();

}  // namespace profile
