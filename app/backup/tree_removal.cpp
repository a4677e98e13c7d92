#include "app/backup/tree_removal.h"

#include "platform/file_system.h"
#include "platform/folder_walk.h"
#include "platform/path_map.h"

namespace {

using platform::Fs;
using platform::WalkEntry;
using platform::WalkStep;

bool IsLink(const std::string& path) {
  std::uint32_t attributes = Fs().GetAttributes(path);
  return attributes != platform::kInvalidAttributes &&
         (attributes & platform::kAttrLink) != 0;
}

// Removes every file and link on the way and each folder once it is empty.
class TreeRemoval : public platform::FolderVisitor {
 public:
  bool removed_all() const { return removed_all_; }

  WalkStep FolderListed(const std::string& folder,
                        const std::vector<platform::DirEntry>&) override {
    pins_.Enter(folder);
    return WalkStep::kEnter;
  }
  WalkStep FolderDone(const std::string& folder) override {
    pins_.Leave();
    removed_all_ = Fs().RemoveFolder(folder).ok() && removed_all_;
    return WalkStep::kEnter;
  }
  WalkStep ListFailed(const std::string&, const platform::Error&) override {
    removed_all_ = false;
    return WalkStep::kSkip;
  }
  WalkStep Visit(const WalkEntry& visited) override {
    const std::string& path = visited.path;
    std::uint32_t attributes = Fs().GetAttributes(path);
    bool link = attributes != platform::kInvalidAttributes &&
                (attributes & platform::kAttrLink) != 0;
    if (visited.entry.is_directory && !link) return WalkStep::kEnter;
    if (!link && attributes != platform::kInvalidAttributes &&
        (attributes & platform::kAttrReadOnly) != 0) {
      Fs().SetAttributes(path, platform::kAttrNormal);
    }
    removed_all_ = Fs().RemoveFile(path).ok() && removed_all_;
    return WalkStep::kSkip;
  }

 private:
  bool removed_all_ = true;
  platform::WalkPins pins_;  // each folder's mapping checked once
};

}  // namespace

bool RemoveTree(const std::string& folder) {
  if (IsLink(folder)) return Fs().RemoveFile(folder).ok();
  // Where the host cannot, or stops part-way, what is left goes file by
  // file (clearing read-only files first, as Windows needs).
  if (Fs().RemoveFolderAndContents(folder).ok()) return true;
  TreeRemoval removal;
  platform::WalkFolder(Fs(), folder, platform::WalkSpelling::kFolderSeparator,
                       removal);
  return removal.removed_all();
}
