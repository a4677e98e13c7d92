#include "profile/private_profile.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "platform/file_system.h"
#include "profile/ini_cache.h"
#include "profile/ini_document.h"
#include "profile/profile_cache.h"

namespace profile {
namespace {

// A cut value returns size - 1 (room for its NUL); a cut list returns
// size - 2 (room for the two closing NULs).
constexpr std::uint32_t kValueCutRoom = 1;
constexpr std::uint32_t kListCutRoom = 2;

std::uint32_t CopyValue(std::string_view value, char* buffer,
                        std::uint32_t size) {
  if (buffer == nullptr || size == 0) return 0;
  std::size_t n = std::min<std::size_t>(value.size(), size - kValueCutRoom);
  std::memcpy(buffer, value.data(), n);
  buffer[n] = '\0';
  return static_cast<std::uint32_t>(n);
}

// `items` is a run of NUL-ended strings; the buffer gets it and one more NUL.
// A list that does not fit keeps as many bytes as leave room for two NULs.
std::uint32_t CopyList(std::string_view items, char* buffer,
                       std::uint32_t size) {
  if (buffer == nullptr || size == 0) return 0;
  if (items.size() < size) {
    std::memcpy(buffer, items.data(), items.size());
    buffer[items.size()] = '\0';
    if (items.empty() && size > 1) buffer[1] = '\0';
    return static_cast<std::uint32_t>(items.size());
  }
  if (size < kListCutRoom) {
    buffer[0] = '\0';
    return 0;
  }
  std::uint32_t n = size - kListCutRoom;
  std::memcpy(buffer, items.data(), n);
  buffer[n] = '\0';
  buffer[n + 1] = '\0';
  return n;
}

// Held for the whole of a call: its look-up, identity check, read and
// writability check all map the file's folder once. It also holds the
// file's name as a string, made once for those uses.
class CallPin {
 public:
  explicit CallPin(const char* file) {
    if (file == nullptr) return;
    path_ = file;
    has_path_ = true;
    hold_ = platform::Fs().HoldFolder(path_);
  }

  // The file's name, or nullptr when the call names none.
  const std::string* path() const { return has_path_ ? &path_ : nullptr; }

 private:
  std::string path_;
  bool has_path_ = false;
  std::unique_ptr<platform::FolderHold> hold_;
};

// Where a list is built before it is copied out: kept from call to call, so
// a list costs no allocation once one as long has been read. One, as the
// cache serves one thread at a time; never destroyed, as a call may come
// from an exit handler.
std::string& ListScratch() {
  static auto* scratch = new std::string();
  return *scratch;
}

const IniDocument& ReadDocument(const std::string* file) {
  static const IniDocument kEmpty;
  if (file == nullptr) return kEmpty;
  const CachedFile* entry = LookUpFile(*file);
  return entry != nullptr ? entry->doc : kEmpty;
}

// Whether an edit of `file` may go ahead: the file can be written. A
// document with unwritten edits passed this check at its first edit, so the
// thousands of writes of one conversion step ask the file system once; a
// file made read-only meanwhile fails at the flush, which callers check.
bool MayEdit(const CachedFile& entry, const std::string& file) {
  return entry.dirty || platform::Fs().CanWrite(file);
}

// Deletes the first section `section`. Nothing to delete is success, even
// for a missing or read-only file; a delete that must write checks first.
int DeleteSection(const char* section, const std::string& file) {
  CachedFile* entry = LookUpFile(file);
  if (entry == nullptr) return 0;
  if (!entry->doc.HasSection(section)) return 1;
  if (!MayEdit(*entry, file)) return 0;
  entry->doc.DeleteSection(section);
  entry->dirty = true;
  return 1;
}

// The document of `file` for an edit, or nullptr when the edit must fail:
// the file cannot be read, or cannot be written.
CachedFile* EditableFile(const std::string& file) {
  CachedFile* entry = LookUpFile(file);
  if (entry == nullptr || !MayEdit(*entry, file)) return nullptr;
  return entry;
}

}  // namespace

std::uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                       const char* default_value, char* buffer,
                                       std::uint32_t size, const char* file) {
  const CallPin pin(file);
  const IniDocument& doc = ReadDocument(pin.path());
  if (section == nullptr || key == nullptr) {
    std::string& list = ListScratch();
    if (section == nullptr) {
      doc.SectionNameList(&list);
    } else {
      doc.KeyNameList(section, &list);
    }
    return CopyList(list, buffer, size);
  }
  std::optional<std::string_view> value = doc.Value(section, key);
  if (value) return CopyValue(*value, buffer, size);
  return CopyValue(default_value != nullptr ? default_value : "", buffer, size);
}

std::uint32_t GetPrivateProfileSectionA(const char* section, char* buffer,
                                        std::uint32_t size, const char* file) {
  const CallPin pin(file);
  if (section == nullptr) return CopyList({}, buffer, size);
  std::string& list = ListScratch();
  ReadDocument(pin.path()).SectionList(section, &list);
  return CopyList(list, buffer, size);
}

std::uint32_t GetPrivateProfileSectionNamesA(char* buffer, std::uint32_t size,
                                             const char* file) {
  const CallPin pin(file);
  std::string& list = ListScratch();
  ReadDocument(pin.path()).SectionNameList(&list);
  return CopyList(list, buffer, size);
}

int WritePrivateProfileSectionA(const char* section, const char* text,
                                const char* file) {
  const CallPin pin(file);
  ClearLastWriteError();
  if (section == nullptr || file == nullptr) return 0;
  if (text == nullptr) return DeleteSection(section, *pin.path());
  if (!IsSectionNameWritable(section)) return 0;
  std::vector<std::string> lines = SplitBodyList(text);
  for (const std::string& line : lines) {
    if (!IsBodyLineWritable(line)) return 0;
  }
  CachedFile* entry = EditableFile(*pin.path());
  if (entry == nullptr) return 0;
  entry->doc.ReplaceSection(section, std::move(lines));
  entry->dirty = true;
  return 1;
}

int WritePrivateProfileStringA(const char* section, const char* key,
                               const char* value, const char* file) {
  const CallPin pin(file);
  ClearLastWriteError();
  if (section == nullptr && key == nullptr && value == nullptr) {
    bool ok = file != nullptr ? FlushFile(*pin.path()) : FlushAll();
    return ok ? 0 : 1;
  }
  if (section == nullptr || file == nullptr) return 0;
  if (key == nullptr) return DeleteSection(section, *pin.path());
  if (value == nullptr) {
    CachedFile* entry = LookUpFile(*pin.path());
    if (entry == nullptr) return 0;
    if (!entry->doc.Value(section, key)) return 1;
    if (!MayEdit(*entry, *pin.path())) return 0;
    entry->doc.DeleteKey(section, key);
    entry->dirty = true;
    return 1;
  }
  if (!IsSectionNameWritable(section) || !IsKeyWritable(key) ||
      !IsValueWritable(value)) {
    return 0;
  }
  CachedFile* entry = EditableFile(*pin.path());
  if (entry == nullptr) return 0;
  entry->doc.SetValue(section, key, value);
  entry->dirty = true;
  return 1;
}

}  // namespace profile
