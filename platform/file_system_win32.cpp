// The host file system on Windows. Path texts go to the system as they stand;
// every call here is safe to make from several threads at once.

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/win32_api.h"

namespace platform {
namespace {

// Largest piece handed to one ReadFile or WriteFile call.
constexpr DWORD kIoChunk = 1u << 20;

// Attribute bits that SetFileAttributesA takes.
constexpr DWORD kSettableAttributes =
    FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM |
    FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
    FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool HasNul(const std::string& text) {
  return text.find('\0') != std::string::npos;
}

// Folder part of a path text: "." for a bare name, "C:" for "C:name", the
// root itself for "\name" and "C:\name".
std::string FolderOf(const std::string& path) {
  std::size_t at = path.find_last_of("\\/");
  if (at == std::string::npos) {
    return path.size() >= 2 && path[1] == ':' ? path.substr(0, 2) : ".";
  }
  if (at == 0 || (at == 2 && path[1] == ':')) return path.substr(0, at + 1);
  return path.substr(0, at);
}

// `folder` and `name` joined by one backslash.
std::string Join(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  char last = folder.back();
  if (IsSeparator(last) || last == ':') return folder + name;
  return folder + "\\" + name;
}

// Closes a handle keeping the last error.
void CloseQuietly(HANDLE handle) {
  DWORD saved = GetLastError();
  CloseHandle(handle);
  SetLastError(saved);
}

bool WriteAll(HANDLE file, const char* data, std::size_t size) {
  while (size > 0) {
    DWORD piece = size > kIoChunk ? kIoChunk : static_cast<DWORD>(size);
    DWORD written = 0;
    if (!::WriteFile(file, data, piece, &written, nullptr) || written == 0) {
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

// A name for a new file beside the one being replaced, unique within this
// process and, through the process id, among processes.
std::string TempName() {
  static std::atomic<unsigned> counter{0};
  return ".inilifter-" + std::to_string(GetCurrentProcessId()) + "-" +
         std::to_string(counter++) + ".tmp";
}

// Opens an existing disk file; a device, pipe or console is refused with
// ERROR_ACCESS_DENIED, as a folder is. Returns INVALID_HANDLE_VALUE with the
// last error set on failure.
HANDLE OpenDiskFile(const std::string& path, DWORD access, DWORD share,
                    DWORD disposition) {
  if (HasNul(path)) {
    SetLastError(ERROR_INVALID_NAME);
    return INVALID_HANDLE_VALUE;
  }
  HANDLE file = CreateFileA(path.c_str(), access, share, nullptr, disposition,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return file;
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    SetLastError(ERROR_ACCESS_DENIED);
    return INVALID_HANDLE_VALUE;
  }
  return file;
}

// An existing file or folder with the read-only bit; sets ERROR_ACCESS_DENIED.
bool IsReadOnly(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES ||
      (attributes & FILE_ATTRIBUTE_READONLY) == 0) {
    return false;
  }
  SetLastError(ERROR_ACCESS_DENIED);
  return true;
}

// A handle for looking at a file or folder (links followed), without
// access to its contents: an exclusive hold elsewhere does not stop it.
HANDLE OpenForQuery(const std::string& path) {
  return CreateFileA(path.c_str(), 0,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                     nullptr);
}

// The path the system resolved `handle` to, as a plain drive or UNC path.
bool FinalPath(HANDLE handle, std::string* path) {
  std::string buffer(MAX_PATH, '\0');
  for (;;) {
    DWORD length = GetFinalPathNameByHandleA(
        handle, buffer.data(), static_cast<DWORD>(buffer.size()),
        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return false;
    if (length < buffer.size()) {
      buffer.resize(length);
      break;
    }
    buffer.resize(length + 1);  // length is the size needed
  }
  constexpr std::string_view kUnc = "\\\\?\\UNC\\";
  constexpr std::string_view kLocal = "\\\\?\\";
  if (buffer.compare(0, kUnc.size(), kUnc) == 0) {
    *path = "\\\\" + buffer.substr(kUnc.size());
  } else if (buffer.compare(0, kLocal.size(), kLocal) == 0) {
    *path = buffer.substr(kLocal.size());
  } else {
    *path = buffer;
  }
  return true;
}

// Volume and file index of an existing file or folder.
bool FileNodeId(const std::string& path, NodeId* id) {
  HANDLE file = OpenForQuery(path);
  if (file == INVALID_HANDLE_VALUE) return false;
  BY_HANDLE_FILE_INFORMATION info;
  bool ok = GetFileInformationByHandle(file, &info) != 0;
  CloseHandle(file);
  if (!ok) return false;
  id->volume = info.dwVolumeSerialNumber;
  id->index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
              info.nFileIndexLow;
  return true;
}

std::int64_t FileTimeToNs(const FILETIME& time) {
  ULARGE_INTEGER ticks;
  ticks.LowPart = time.dwLowDateTime;
  ticks.HighPart = time.dwHighDateTime;
  return static_cast<std::int64_t>(ticks.QuadPart) * 100;  // 100 ns ticks
}

class Win32FileSystem : public FileSystem {
 public:
  // The text as given, as the system takes it.
  std::string FileKey(const std::string& path) override {
    return HasNul(path) ? std::string() : path;
  }

  // The system maps each text itself; there is nothing to hold.
  std::unique_ptr<FolderHold> HoldFolder(const std::string&) override {
    return nullptr;
  }

  bool ListFolder(const std::string& dir,
                  std::vector<DirEntry>* entries) override {
    entries->clear();
    if (HasNul(dir)) return false;
    WIN32_FIND_DATAA found;
    HANDLE find = FindFirstFileA(Join(dir, "*.*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
      // Only a drive's empty root has no "." entry to find.
      DWORD attributes = GetFileAttributesA(dir.c_str());
      return attributes != INVALID_FILE_ATTRIBUTES &&
             (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 &&
             GetLastError() == ERROR_FILE_NOT_FOUND;
    }
    // In the order the file system returns them.
    do {
      std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      entries->push_back(
          {std::move(name),
           (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
    } while (FindNextFileA(find, &found));
    bool ok = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(find);
    if (!ok) entries->clear();
    return ok;
  }

  bool GetFolderId(const std::string& dir, NodeId* id) override {
    if (HasNul(dir)) return false;
    DWORD attributes = GetFileAttributesA(dir.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return false;
    }
    return FileNodeId(dir, id);
  }

  bool RealPath(const std::string& path, std::string* real) override {
    if (path.empty() || HasNul(path)) return false;
    // Full path with "." and ".." taken out, then the longest part that
    // exists resolved by the system; what follows it does not exist yet and
    // is appended as given.
    DWORD size = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return false;
    std::string full(size, '\0');
    size = GetFullPathNameA(path.c_str(), size, full.data(), nullptr);
    if (size == 0 || size >= full.size()) return false;
    full.resize(size);
    std::string missing;
    for (;;) {
      while (full.size() > 3 && IsSeparator(full.back())) full.pop_back();
      HANDLE existing = OpenForQuery(full);
      if (existing != INVALID_HANDLE_VALUE) {
        bool ok = FinalPath(existing, real);
        CloseHandle(existing);
        if (!ok) return false;
        break;
      }
      DWORD error = GetLastError();
      std::size_t at = full.find_last_of("\\/");
      if ((error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) ||
          at == std::string::npos || at + 1 >= full.size()) {
        return false;
      }
      missing.insert(0, full, at + 1);
      missing.insert(missing.begin(), '\\');
      full.resize(at + 1);  // keeps "C:\" whole
    }
    while (!real->empty() && IsSeparator(real->back())) real->pop_back();
    *real += missing;
    if (real->size() == 2 && (*real)[1] == ':') *real += '\\';
    return true;
  }

  std::uint32_t GetAttributes(const std::string& path) override {
    if (HasNul(path)) return kInvalidAttributes;
    return GetFileAttributesA(path.c_str());
  }

  bool SetAttributes(const std::string& path,
                     std::uint32_t attributes) override {
    if (attributes == kInvalidAttributes || HasNul(path)) return false;
    DWORD current = GetFileAttributesA(path.c_str());
    if (current == INVALID_FILE_ATTRIBUTES) return false;
    DWORD wanted = (attributes & kAttrReadOnly) != 0
                       ? current | FILE_ATTRIBUTE_READONLY
                       : current & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (wanted == current) return true;
    wanted &= kSettableAttributes;
    if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
    return SetFileAttributesA(path.c_str(), wanted) != 0;
  }

  bool CreateFolder(const std::string& path) override {
    if (HasNul(path)) return false;
    return CreateDirectoryA(path.c_str(), nullptr) != 0;
  }

  bool CopyFile(const std::string& from, const std::string& to,
                int* error) override {
    if (HasNul(from) || HasNul(to)) {
      *error = ERROR_INVALID_NAME;
      return false;
    }
    // Windows refuses to copy over a read-only file; Wine run by root
    // would not, so the refusal is made here on every host.
    if (IsReadOnly(to)) {
      *error = ERROR_ACCESS_DENIED;
      return false;
    }
    NodeId source_id, target_id;
    if (FileNodeId(to, &target_id) && FileNodeId(from, &source_id) &&
        source_id == target_id) {
      *error = kErrorSameFile;
      return false;
    }
    if (!CopyFileA(from.c_str(), to.c_str(), /*bFailIfExists=*/FALSE)) {
      *error = static_cast<int>(GetLastError());
      return false;
    }
    return true;
  }

  bool ReadFile(const std::string& path, std::string* data,
                int* error) override {
    data->clear();
    HANDLE file = OpenDiskFile(path, GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) {
      *error = static_cast<int>(GetLastError());
      return false;
    }
    LARGE_INTEGER size;
    if (GetFileSizeEx(file, &size) && size.QuadPart > 0) {
      data->reserve(static_cast<std::size_t>(size.QuadPart));
    }
    std::vector<char> buffer(65536);
    for (;;) {
      DWORD got = 0;
      if (!::ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()),
                      &got, nullptr)) {
        *error = static_cast<int>(GetLastError());
        data->clear();
        CloseHandle(file);
        return false;
      }
      if (got == 0) break;
      data->append(buffer.data(), got);
    }
    CloseHandle(file);
    return true;
  }

  bool WriteFileAtomic(const std::string& path,
                       std::string_view data) override {
    if (!CanWrite(path)) return false;
    // Written beside the file, then renamed over it: the old file or the new
    // one, never half a file. The replaced file's attributes stay.
    DWORD existing = GetFileAttributesA(path.c_str());
    std::string temp = Join(FolderOf(path), TempName());
    HANDLE file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    bool ok = WriteAll(file, data.data(), data.size());
    ok = CloseHandle(file) != 0 && ok;
    if (ok && existing != INVALID_FILE_ATTRIBUTES &&
        (existing & kSettableAttributes) != 0) {
      SetFileAttributesA(temp.c_str(), existing & kSettableAttributes);
    }
    ok = ok && MoveFileExA(temp.c_str(), path.c_str(),
                           MOVEFILE_REPLACE_EXISTING |
                               MOVEFILE_WRITE_THROUGH) != 0;
    if (!ok) {
      DWORD saved = GetLastError();
      DeleteFileA(temp.c_str());
      SetLastError(saved);
    }
    return ok;
  }

  bool CanWrite(const std::string& path) override {
    if (path.empty() || HasNul(path) || IsSeparator(path.back())) return false;
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES) {
      if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) !=
          0) {
        return false;
      }
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
      return false;  // its folder is missing, or the name is bad
    }
    DWORD folder = GetFileAttributesA(FolderOf(path).c_str());
    return folder != INVALID_FILE_ATTRIBUTES &&
           (folder & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  FileIdentity Identify(const std::string& path) override {
    FileIdentity id;
    if (HasNul(path)) return id;
    HANDLE file = OpenForQuery(path);
    if (file != INVALID_HANDLE_VALUE) {
      BY_HANDLE_FILE_INFORMATION info;
      bool ok = GetFileInformationByHandle(file, &info) != 0;
      CloseHandle(file);
      if (ok) {
        id.exists = true;
        id.size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) |
                  info.nFileSizeLow;
        id.inode = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
                   info.nFileIndexLow;
        id.mtime_ns = FileTimeToNs(info.ftLastWriteTime);
        return id;
      }
    }
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) {
      return id;
    }
    id.exists = true;
    id.size = (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) |
              data.nFileSizeLow;
    id.mtime_ns = FileTimeToNs(data.ftLastWriteTime);
    return id;
  }

  std::FILE* OpenExclusive(const std::string& path, OpenMode mode,
                           int* error) override {
    // Share mode 0: no other open of the file succeeds while this one holds
    // it. A read-only file is refused for the write modes by the system.
    DWORD access = mode == OpenMode::kRead ? GENERIC_READ
                                           : GENERIC_READ | GENERIC_WRITE;
    DWORD disposition =
        mode == OpenMode::kCreateOrEmpty ? OPEN_ALWAYS : OPEN_EXISTING;
    // Refused for writing as Windows refuses it (Wine run by root would
    // open it).
    if (mode != OpenMode::kRead && IsReadOnly(path)) {
      *error = ERROR_ACCESS_DENIED;
      return nullptr;
    }
    HANDLE file = OpenDiskFile(path, access, 0, disposition);
    if (file == INVALID_HANDLE_VALUE) {
      *error = static_cast<int>(GetLastError());
      return nullptr;
    }
    // Emptied only once it is held.
    if (mode == OpenMode::kCreateOrEmpty && !SetEndOfFile(file)) {
      *error = static_cast<int>(GetLastError());
      CloseHandle(file);
      return nullptr;
    }
    // Text mode: "\n" is written as CR LF, as the system's text files are.
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file),
                             _O_TEXT | (mode == OpenMode::kRead ? _O_RDONLY : 0));
    if (fd < 0) {
      *error = ERROR_TOO_MANY_OPEN_FILES;
      CloseQuietly(file);
      return nullptr;
    }
    std::FILE* stream = _fdopen(fd, mode == OpenMode::kRead ? "rt" : "r+t");
    if (stream == nullptr) {
      *error = ERROR_TOO_MANY_OPEN_FILES;
      _close(fd);  // closes the handle too
      return nullptr;
    }
    return stream;
  }

  bool RenameFolder(const std::string& from, const std::string& to) override {
    if (HasNul(from) || HasNul(to)) return false;
    DWORD attributes = GetFileAttributesA(from.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return false;
    }
    // Without MOVEFILE_REPLACE_EXISTING: never over an existing entry.
    return MoveFileExA(from.c_str(), to.c_str(), 0) != 0;
  }

  bool RemoveFile(const std::string& path) override {
    if (HasNul(path)) return false;
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES ||
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return false;
    }
    // Windows refuses to delete a read-only file.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    return DeleteFileA(path.c_str()) != 0;
  }

  bool RemoveFolder(const std::string& path) override {
    return !HasNul(path) && RemoveDirectoryA(path.c_str()) != 0;
  }
};

}  // namespace

bool OpenFilesBlockWrites() { return true; }

FileSystem& HostFileSystem() {
  static Win32FileSystem* host = new Win32FileSystem;  // used until exit
  return *host;
}

}  // namespace platform
