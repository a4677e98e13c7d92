// Internal to platform/: keeps the case-insensitive look-up's cached folder
// listings in step with the entries this process creates itself.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace platform::internal {

// Construct before creating the entry at host path `path`; call Created()
// once it exists (or before removing it, and Removed() once it is gone). If
// the cached listing of its folder was current before, the name is added
// (taken out) and the listing stays current, so creating or removing many
// files in one folder never rescans it. Otherwise nothing happens and the
// next look-up rescans.
class PathCacheNote {
 public:
  explicit PathCacheNote(const std::string& path);
  // The same, where `folder_st` is what stat() just saw of the folder that
  // will hold the entry (saves looking again).
  PathCacheNote(const std::string& path, const struct stat& folder_st);
  void Created();
  void Removed();

 private:
  // Takes the change into the folder's listing: Add or Remove the name.
  void Changed(bool added);
  // Splits `path` into folder_ and name_; false when the name is none.
  bool Split(const std::string& path);
  // Whether the folder's cached listing is current, judged by `folder_st`
  // or, when null, by a stat() of its own.
  void Look(const struct stat* folder_st);

  std::string folder_;
  std::string name_;
  bool current_ = false;
  bool trusted_ = false;  // the folder is pinned: no stat needed
  std::int64_t mtime_ns_ = 0;  // of the folder when the note was made
};

// Takes `entries`, just read from host folder `folder`, as its cached
// listing; `folder_st` is what fstat() saw of the folder before the read
// (an entry added meanwhile then shows as a change, and the next look-up
// reads it again). The walk lists each folder before it pins it: the pin
// then need not read it a second time.
// `special[i]` tells that entries[i] is neither a regular file nor a folder
// (or that its kind is unknown).
void NoteListing(const std::string& folder, const struct stat& folder_st,
                 const std::vector<DirEntry>& entries,
                 const std::vector<bool>& special);

// Whether a directory entry of type `d_type` is neither a regular file nor
// a folder, as far as it tells.
bool IsSpecialEntry(unsigned char d_type);

// What the cached listing of a path's pinned folder says of its last
// component. A file made or changed meanwhile by another process may be
// missing or listed as what it was: callers must not rely on it for more
// than a first guess.
enum class Listed {
  kUnknown,  // no pinned listing, or the entry is a link, FIFO, socket,
             // device or of a kind the folder did not tell
  kAbsent,   // not in the listing
  kPlain,    // a regular file (or a folder)
};

// HostPath that also tells what the listing of the pinned folder says of
// the last component.
std::string HostPathListed(std::string_view text, Listed* listed);

// HostPath with every folder checked, also one a FolderMappingPin holds:
// what a failed call maps again with, in case a pinned folder changed under
// it. The pin then no longer spares checks for that folder.
std::string HostPathChecked(std::string_view text);

}  // namespace platform::internal
