// The one walk through a folder tree: the carry-over's copy, the backup's
// copy, check and removal, and the change report all walk with it, each
// deciding in its visitor what to do with an entry.
//
// The walk is depth first: a folder the visitor enters is walked whole
// before the next entry of its parent, and each folder's entries come in
// the order ListFolder gives them (NTFS order).
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/error.h"
#include "platform/file_system.h"

namespace platform {

// How a walk spells the path texts it makes. Each caller keeps the spelling
// it always had: the texts show in run logs, reports and error messages.
enum class WalkSpelling {
  // "folder" + separator + name, the separator being the last one the
  // folder's text holds ("\" where it holds none), none added after a text
  // ending in one; "" + name is the name. A folder is listed by its text.
  kFolderSeparator,
  // "folder\name", whatever the folder's text ends in. A folder is listed by
  // its text.
  kBackslash,
  // Every folder is listed by its text with exactly one "\" at its end (the
  // root's own trailing "\" taken off first), and "folder\" + name names an
  // entry.
  kTrailingBackslash,
};

// What a visitor answers: for a folder's entry, whether the walk goes into
// it. For a file's entry and for the calls about a whole folder, kEnter and
// kSkip both let the walk go on.
enum class WalkStep { kEnter, kSkip, kStop };

// One entry of a listed folder, as a visitor is told of it. The references
// hold for the visit only; `entry` (which lies in the folder's listing) holds
// until the folder's walk ends.
struct WalkEntry {
  const std::string& folder;    // the folder's text, as it was listed
  const DirEntry& entry;        // name and kind
  const std::string& path;      // the entry's full path text
  const std::string& relative;  // names from the root on, joined by "/"
};

class FolderVisitor {
 public:
  virtual ~FolderVisitor() = default;

  // `folder` (the root first) was listed as `entries`; they follow, each
  // entered folder walked before the next.
  virtual WalkStep FolderListed(const std::string& folder,
                                const std::vector<DirEntry>& entries);
  // One entry of the folder listed last and not yet done.
  virtual WalkStep Visit(const WalkEntry& entry) = 0;
  // Every entry of `folder` was visited: the place for work that must come
  // after the folder's contents, as removing it.
  virtual WalkStep FolderDone(const std::string& folder);
  // `folder` could not be listed: none of its entries is visited, nor is it
  // done.
  virtual WalkStep ListFailed(const std::string& folder, const Error& error);
  // An entry whose name no path may be made of (see RefusedNameReason): it
  // is not visited. By default the folder counts as one that could not be
  // listed whole: ListFailed hears of it (with kBadPath about the entry's
  // path) and its answer goes on or stops the walk; the folder is still
  // done at its end when the walk goes on.
  virtual WalkStep NameRefused(const WalkEntry& entry, const char* reason);
};

// Why a listed name must not become part of a path, or nullptr when it may:
// it holds a separator ("\" or "/", ordinary characters in a POSIX name),
// is "." or "..", is empty, or the host could not spell it exactly. Joined to
// its folder, such a name would lead out of it or to another file.
const char* RefusedNameReason(const DirEntry& entry);

// `text` as messages show a name: control characters, "\" and bytes beyond
// ASCII written as \xNN, so that every byte of it can be read and no line
// is broken.
std::string ShownName(std::string_view text);

// Walks the tree below `root` on `fs`, telling `visitor` of each folder and
// entry. False when the visitor stopped the walk.
bool WalkFolder(FileSystem& fs, const std::string& root, WalkSpelling spelling,
                FolderVisitor& visitor);

}  // namespace platform
