// Parsed INI documents by host path, shared by all profile calls.
//
// A document is loaded once and checked against the file's identity before
// each use, so a file changed behind the cache is read again; edits stay in
// the document (marked dirty) until the flush writes the whole file.
#pragma once

#include <string>

#include "platform/file_system.h"
#include "profile/ini_document.h"

namespace profile {

struct CachedFile {
  std::string path_text;  // as first named; handed to the file system
  IniDocument doc;
  platform::FileIdentity identity;  // at load or last flush
  bool exists = false;              // the file was there at load
  bool dirty = false;               // edits not yet written
};

// The up-to-date document of `file` (a missing file is an empty document
// with exists == false). Unwritten edits win over a changed file. Returns
// nullptr when the file exists but cannot be read.
CachedFile* LookUpFile(const std::string& file);

// Writes `file` when it has unwritten edits. Returns false when that failed;
// the edits then stay pending.
bool FlushFile(const std::string& file);

}  // namespace profile
