#include "platform/write_recorder.h"

#include <utility>

#include "platform/fnv1a.h"
#include "platform/path_key.h"
#include "platform/path_map.h"

namespace platform {
namespace {

bool IsIniName(std::string_view key) {
  return key.size() >= 4 && key.substr(key.size() - 4) == ".INI";
}

}  // namespace

FileState StateOf(std::string_view data, bool keep) {
  FileState state;
  state.recorded = true;
  state.existed = true;
  state.size = data.size();
  state.kept = keep;
  if (!keep) state.digest = Fnv1a(data);
  if (keep) state.bytes = std::string(data);
  return state;
}

WriteRecorder::WriteRecorder(FileSystem& target, const std::string& folder,
                             bool every_write)
    : FileSystemWrapper(target),
      folder_key_(folder.empty() ? std::string() : PathKey(HostPath(folder))),
      every_write_(every_write) {}

FileState WriteRecorder::Capture(const std::string& path) {
  std::string data;
  if (!target_.ReadFile(path, &data).ok()) {
    FileState missing;
    missing.recorded = true;
    return missing;  // missing, or unreadable: nothing to compare with
  }
  return StateOf(data, IsIniName(PathKey(path)));
}

void WriteRecorder::Note(const std::string& path, bool rewrite) {
  if ((!every_write_ && !rewrite) || folder_key_.empty()) return;
  std::string key = PathKey(HostPath(path));
  if (!KeyIsUnder(key, folder_key_) || key == folder_key_) return;
  bool first = false;
  bool first_rewrite = false;
  {
    std::lock_guard lock(mutex_);
    auto [it, added] = written_.try_emplace(key);
    WrittenFile& file = it->second;
    if (added) file.path = path;
    first = every_write_ && !file.before.recorded;
    first_rewrite = rewrite && !file.before_rewrite.recorded;
    // Marked now, so a write from another thread does not capture again.
    if (first) file.before.recorded = true;
    if (first_rewrite) file.before_rewrite.recorded = true;
  }
  if (!first && !first_rewrite) return;
  FileState state = Capture(path);
  std::lock_guard lock(mutex_);
  WrittenFile& file = written_[key];
  if (first) file.before = state;
  if (first_rewrite) file.before_rewrite = std::move(state);
}

Error WriteRecorder::CopyFile(const std::string& from, const std::string& to) {
  Note(to, false);
  return target_.CopyFile(from, to);
}

Error WriteRecorder::ClearReadOnlyAndCopy(const std::string& from,
                                          const std::string& to) {
  Note(to, false);
  return target_.ClearReadOnlyAndCopy(from, to);
}

Error WriteRecorder::WriteFileAtomic(const std::string& path,
                                     std::string_view data) {
  Note(path, true);
  return target_.WriteFileAtomic(path, data);
}

Error WriteRecorder::OpenExclusive(const std::string& path, OpenMode mode,
                                   std::FILE** stream) {
  // Only an open that empties the file writes by opening.
  if (mode == OpenMode::kCreateOrEmpty) Note(path, false);
  return target_.OpenExclusive(path, mode, stream);
}

std::map<std::string, WrittenFile> WriteRecorder::Written() const {
  std::lock_guard lock(mutex_);
  return written_;
}

std::map<std::string, WrittenFile> WriteRecorder::TakeWritten() {
  std::lock_guard lock(mutex_);
  return std::exchange(written_, {});
}

}  // namespace platform
