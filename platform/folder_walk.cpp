/*
 * Walks a folder tree depth first on a FileSystem, telling a FolderVisitor of each listing, entry
 * and finished folder, and following its answers to enter, skip or stop. One Walker reuses a
 * single relative-name buffer through the recursion, and NamePrefix and FolderText spell entry
 * paths and listing texts per WalkSpelling.
 */
#include "platform/folder_walk.h"

#include <cstddef>

#include "platform/path_text.h"

namespace platform {
namespace {

using internal::IsSeparator;

// The text before each name of `folder`'s entries.
std::string NamePrefix(const std::string& folder, WalkSpelling spelling) {
  switch (spelling) {
    case WalkSpelling::kFolderSeparator: {
      // An empty folder text gives the bare name, and a text already ending in a separator gets
      // none added.
      if (folder.empty() || IsSeparator(folder.back())) return folder;
      std::size_t last = folder.find_last_of("\\/");
      // Reuses the text's last separator: "T/init" gives "T/init/", and a text holding no
      // separator gets a backslash.
      return folder + (last == std::string::npos ? '\\' : folder[last]);
    }
    case WalkSpelling::kBackslash:
      return folder + '\\';
    case WalkSpelling::kTrailingBackslash:
      break;
  }
  return folder;  // it ends in its one "\" already
}

// The text a folder is listed by, from its entry's path text.
std::string FolderText(std::string path, WalkSpelling spelling) {
  if (spelling != WalkSpelling::kTrailingBackslash) return path;
  while (!path.empty() && path.back() == '\\') path.pop_back();
  path += '\\';
  return path;
}

class Walker {
 public:
  Walker(FileSystem& fs, WalkSpelling spelling, FolderVisitor& visitor)
      : fs_(fs), spelling_(spelling), visitor_(visitor) {}

  // False when the visitor stopped the walk.
  bool Walk(const std::string& folder) {
    std::vector<DirEntry> entries;
    if (Error error = fs_.ListFolder(folder, &entries); !error.ok()) {
      return visitor_.ListFailed(folder, error) != WalkStep::kStop;
    }
    if (visitor_.FolderListed(folder, entries) == WalkStep::kStop) return false;
    // One buffer each for the entries' texts: a large folder makes no
    // string per entry.
    std::string path = NamePrefix(folder, spelling_);
    const std::size_t path_base = path.size();
    const std::size_t relative_base = relative_.size();
    for (const DirEntry& entry : entries) {
      // Cuts both buffers back to this folder's base before appending the name, so every entry
      // reuses their storage.
      path.resize(path_base);
      path += entry.name;
      relative_.resize(relative_base);
      relative_ += entry.name;
      // The fields refer to the buffers, so a visitor must copy any text it keeps past this visit.
      const WalkEntry visited{folder, entry, path, relative_};
      // A refused name is neither visited nor entered, and only a kStop answer ends the walk.
      if (const char* reason = RefusedNameReason(entry)) {
        if (visitor_.NameRefused(visited, reason) == WalkStep::kStop) {
          return false;
        }
        continue;
      }
      WalkStep step = visitor_.Visit(visited);
      if (step == WalkStep::kStop) return false;
      if (step == WalkStep::kEnter && entry.is_directory) {
        // The subfolder's entries append after this slash, and the next iteration's resize removes
        // it again.
        relative_ += '/';
        if (!Walk(FolderText(path, spelling_))) return false;
      }
    }
    relative_.resize(relative_base);
    return visitor_.FolderDone(folder) != WalkStep::kStop;
  }

 private:
  FileSystem& fs_;
  const WalkSpelling spelling_;
  FolderVisitor& visitor_;
  std::string relative_;  // of the entry being visited, or "a/b/" before one
};

}  // namespace

WalkStep FolderVisitor::FolderListed(const std::string&,
                                     const std::vector<DirEntry>&) {
  return WalkStep::kEnter;
}

WalkStep FolderVisitor::FolderDone(const std::string&) {
  return WalkStep::kEnter;
}

WalkStep FolderVisitor::ListFailed(const std::string&, const Error&) {
  return WalkStep::kSkip;
}

WalkStep FolderVisitor::NameRefused(const WalkEntry& entry, const char*) {
  // Reports the refusal as a kBadPath error on the entry's path, so a visitor overriding only
  // ListFailed decides here too.
  return ListFailed(entry.folder, Error(Error::kBadPath, entry.path));
}

const char* RefusedNameReason(const DirEntry& entry) {
  if (!entry.spelled_exactly) {
    return "its name cannot be written in the system's code page as it is";
  }
  if (entry.name.empty()) return "it has no name";
  if (entry.name == "." || entry.name == "..") {
    return "its name would name a folder, not an entry of it";
  }
  if (entry.name.find_first_of("\\/") != std::string::npos) {
    return "its name holds a path separator (\\ or /)";
  }
  return nullptr;
}

std::string ShownName(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    const auto u = static_cast<unsigned char>(c);
    // Bytes below 0x20 and from 0x7F up become \xNN from their high and low nibbles: 0xE9 gives
    // "\xE9".
    if (u < 0x20 || u >= 0x7F) {
      out += "\\x";
      out += kHex[u >> 4];
      out += kHex[u & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

bool WalkFolder(FileSystem& fs, const std::string& root, WalkSpelling spelling,
                FolderVisitor& visitor) {
  // The root goes through FolderText too, so its trailing backslashes are treated like every other
  // folder's.
  return Walker(fs, spelling, visitor).Walk(FolderText(root, spelling));
}

}  // namespace platform
