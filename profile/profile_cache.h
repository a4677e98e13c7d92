// Control over the profile operations' document cache.
#pragma once

#include <string>
#include <vector>

#include "platform/error.h"
#include "profile/ini_document.h"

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

// The engine's document of `file` when it is the file as it stands on disk:
// no unwritten edits, and the file unchanged since the engine last read or
// wrote it (else it is read now). Null for a missing file, one that cannot
// be read or one over the size limit. Valid until the next profile call.
const IniDocument* CurrentDocument(const std::string& file);

// Whether the profile calls can read `file`. They take a missing file for an
// empty one, as the system's calls do, and one they cannot read likewise;
// a step that must tell the two apart asks here first. Success when the
// file reads; kNotFound (IsNotFound) when it is absent; else why it cannot
// be read (kOther for a file over the size limit).
platform::Error ReadableFile(const std::string& file);

// Why the last write of a file on this thread failed (the profile calls
// answer only 0 or non-zero); ok() when none has failed.
platform::Error LastWriteError();

}  // namespace profile
