#include "platform/write_recorder.h"

#include <climits>
#include <utility>

#include "platform/fnv1a.h"
#include "platform/path_key.h"
#include "platform/path_map.h"
#include "platform/temp_stream.h"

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

std::optional<std::string_view> FileState::Kept(std::string* scratch) const {
  if (on_disk == nullptr) return std::string_view(bytes);
  if (!on_disk->Read(on_disk_at, size, scratch)) return std::nullopt;
  return std::string_view(*scratch);
}

KeptBytesFile::~KeptBytesFile() { std::fclose(stream_); }

std::shared_ptr<KeptBytesFile> KeptBytesFile::Open() {
  std::FILE* stream = OpenTemporaryStream();
  if (stream == nullptr) return nullptr;
  return std::shared_ptr<KeptBytesFile>(new KeptBytesFile(stream));
}

std::optional<std::uint64_t> KeptBytesFile::Append(std::string_view data) {
  std::lock_guard lock(mutex_);
  // Read back with fseek, whose offsets are a long: 2 GiB on Windows.
  if (data.size() > static_cast<std::uint64_t>(LONG_MAX) - end_) {
    return std::nullopt;
  }
  // Appended in order, so the stream's position is always its end.
  if (std::fwrite(data.data(), 1, data.size(), stream_) != data.size()) {
    std::clearerr(stream_);
    return std::nullopt;  // a part may be written: never read, never used
  }
  const std::uint64_t at = end_;
  end_ += data.size();
  return at;
}

bool KeptBytesFile::Read(std::uint64_t at, std::uint64_t size,
                         std::string* out) {
  std::lock_guard lock(mutex_);
  out->resize(size);
  bool ok = std::fflush(stream_) == 0 &&
            std::fseek(stream_, static_cast<long>(at), SEEK_SET) == 0 &&
            std::fread(out->data(), 1, size, stream_) == size;
  std::clearerr(stream_);
  // Back to the end for the next Append.
  ok = std::fseek(stream_, 0, SEEK_END) == 0 && ok;
  return ok;
}

WriteRecorder::WriteRecorder(FileSystem& target, const std::string& folder,
                             bool every_write, std::uint64_t kept_in_memory)
    : FileSystemWrapper(target),
      folder_key_(folder.empty() ? std::string() : PathKey(HostPath(folder))),
      every_write_(every_write),
      kept_in_memory_bound_(kept_in_memory) {}

FileState WriteRecorder::Capture(const std::string& path,
                                 const std::string* from) {
  const bool ini = IsIniName(PathKey(path));
  if (!ini && from != nullptr) {
    // A file that is not INI is only ever told "replaced" or "same": one
    // that a copy of another size replaces needs no read to tell which.
    const FileIdentity now = target_.Identify(path);
    if (now.exists) {
      const FileIdentity incoming = target_.Identify(*from);
      if (incoming.exists && incoming.size != now.size) {
        FileState state;
        state.recorded = true;
        state.existed = true;
        state.size = now.size;
        state.digest_known = false;
        return state;
      }
    }
  }
  std::string data;
  if (!target_.ReadFile(path, &data).ok()) {
    FileState missing;
    missing.recorded = true;
    return missing;  // missing, or unreadable: nothing to compare with
  }
  if (!ini) return StateOf(data, false);
  // The bytes read are the bytes kept: no second copy of them.
  FileState state;
  state.recorded = true;
  state.existed = true;
  state.size = data.size();
  state.kept = true;
  state.bytes = std::move(data);
  return state;
}

void WriteRecorder::KeepOnDiskPastBound(FileState* state) {
  // A typical run's INI files stay in memory; a large one's go to disk.
  if (!state->kept || state->bytes.empty()) return;
  std::shared_ptr<KeptBytesFile> file;
  {
    std::lock_guard lock(mutex_);
    if (kept_in_memory_ + state->bytes.size() <= kept_in_memory_bound_) {
      kept_in_memory_ += state->bytes.size();
      return;
    }
    if (!on_disk_tried_) {
      on_disk_tried_ = true;
      on_disk_ = KeptBytesFile::Open();
    }
    file = on_disk_;
  }
  if (file == nullptr) return;  // none to be had: kept in memory
  std::optional<std::uint64_t> at = file->Append(state->bytes);
  if (!at) return;
  state->on_disk = file;
  state->on_disk_at = *at;
  std::string().swap(state->bytes);
}

void WriteRecorder::Note(const std::string& path, bool rewrite,
                         const std::string* from) {
  if ((!every_write_ && !rewrite) || folder_key_.empty()) return;
  std::string host = HostPath(path);
  std::string key = PathKey(host);
  if (!KeyIsUnder(key, folder_key_) || key == folder_key_) return;
  bool first = false;
  bool first_rewrite = false;
  {
    std::lock_guard lock(mutex_);
    auto [it, added] = written_.try_emplace(key);
    WrittenFile& file = it->second;
    if (added) {
      file.path = path;
      file.host = std::move(host);
    }
    first = every_write_ && !file.before.recorded;
    first_rewrite = rewrite && !file.before_rewrite.recorded;
    // Marked now, so a write from another thread does not capture again.
    if (first) file.before.recorded = true;
    if (first_rewrite) file.before_rewrite.recorded = true;
  }
  if (!first && !first_rewrite) return;
  FileState state = Capture(path, first_rewrite ? nullptr : from);
  KeepOnDiskPastBound(&state);
  std::lock_guard lock(mutex_);
  WrittenFile& file = written_[key];
  if (first) file.before = state;
  if (first_rewrite) file.before_rewrite = std::move(state);
}

Error WriteRecorder::CopyFile(const std::string& from, const std::string& to) {
  Note(to, false, &from);
  return target_.CopyFile(from, to);
}

Error WriteRecorder::ClearReadOnlyAndCopy(const std::string& from,
                                          const std::string& to) {
  Note(to, false, &from);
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
