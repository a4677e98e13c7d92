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
      if (folder.empty() || IsSeparator(folder.back())) return folder;
      std::size_t last = folder.find_last_of("\\/");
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
      path.resize(path_base);
      path += entry.name;
      relative_.resize(relative_base);
      relative_ += entry.name;
      WalkStep step = visitor_.Visit({folder, entry, path, relative_});
      if (step == WalkStep::kStop) return false;
      if (step == WalkStep::kEnter && entry.is_directory) {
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

bool WalkFolder(FileSystem& fs, const std::string& root, WalkSpelling spelling,
                FolderVisitor& visitor) {
  return Walker(fs, spelling, visitor).Walk(FolderText(root, spelling));
}

}  // namespace platform
