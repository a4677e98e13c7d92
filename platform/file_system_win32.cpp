// The host file system on Windows, whole in one file: each call is a few
// system calls over helpers the calls share. Path texts go to the system as
// they stand; every failure becomes an Error through WindowsError. Every
// call here is safe to make from several threads at once.

#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/path_text.h"
#include "platform/wide_text_win32.h"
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

using internal::IsSeparator;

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

// An existing file or folder with the read-only bit.
bool IsReadOnly(const std::string& path) {
  DWORD attributes = GetFileAttributesA(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

// The error for a path text holding a NUL, which names nothing.
Error BadName(const std::string& path) {
  return WindowsError(path, ERROR_INVALID_NAME);
}

// The error of the call that just failed about `path`.
Error LastError(const std::string& path) {
  return WindowsError(path, GetLastError());
}

// The outcome of a system call about `path` that returned `result`
// (nonzero on success).
Error Outcome(BOOL result, const std::string& path) {
  return result != 0 ? Error() : LastError(path);
}

// A handle for looking at a file or folder (links followed), without
// access to its contents: an exclusive hold elsewhere does not stop it.
HANDLE OpenForQuery(const std::string& path) {
  return CreateFileA(path.c_str(), 0,
                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                     nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                     nullptr);
}

// The path the system resolved `handle`, opened on `opened`, to, as a plain
// drive or UNC path.
Error FinalPath(HANDLE handle, const std::string& opened, std::string* path) {
  std::string buffer(MAX_PATH, '\0');
  for (;;) {
    DWORD length = GetFinalPathNameByHandleA(
        handle, buffer.data(), static_cast<DWORD>(buffer.size()),
        FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (length == 0) return LastError(opened);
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
  return Error();
}

// Volume and file index of an existing file or folder.
Error FileNodeId(const std::string& path, NodeId* id) {
  HANDLE file = OpenForQuery(path);
  if (file == INVALID_HANDLE_VALUE) return LastError(path);
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(file, &info) == 0) {
    Error error = LastError(path);
    CloseHandle(file);
    return error;
  }
  CloseHandle(file);
  id->volume = info.dwVolumeSerialNumber;
  id->index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) |
              info.nFileIndexLow;
  return Error();
}

// Ok when WriteFileAtomic on `path` can be expected to succeed (see
// CanWrite).
Error MayWrite(const std::string& path) {
  if (path.empty() || HasNul(path) || IsSeparator(path.back())) {
    return BadName(path);
  }
  DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES) {
    if ((attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)) !=
        0) {
      return WindowsError(path, ERROR_ACCESS_DENIED);
    }
  } else if (DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND) {
    return WindowsError(path, error);  // its folder is missing, or the name is bad
  }
  const std::string folder = FolderOf(path);
  DWORD folder_attributes = GetFileAttributesA(folder.c_str());
  if (folder_attributes == INVALID_FILE_ATTRIBUTES) return LastError(folder);
  if ((folder_attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return WindowsError(folder, ERROR_DIRECTORY);
  }
  return Error();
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

  Error ListFolder(const std::string& dir,
                   std::vector<DirEntry>* entries) override {
    entries->clear();
    if (HasNul(dir)) return BadName(dir);
    // Listed in UTF-16 and narrowed without best fit: the ANSI calls would
    // hand over a name the code page lacks as a look-alike ("\\" for U+FF3C).
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW(
        internal::WideFromAnsi(Join(dir, "*.*")).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) {
      const DWORD find_error = GetLastError();
      DWORD attributes = GetFileAttributesA(dir.c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES) return LastError(dir);
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return WindowsError(dir, ERROR_DIRECTORY);
      }
      // Only a drive's empty root has no "." entry to find.
      if (GetLastError() == ERROR_FILE_NOT_FOUND) return Error();
      return WindowsError(dir, find_error);
    }
    // In the order the file system returns them.
    do {
      const std::wstring_view wide(found.cFileName);
      if (wide == L"." || wide == L"..") continue;
      DirEntry entry;
      entry.is_directory =
          (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
      if (!internal::AnsiFromWide(wide, &entry.name)) {
        entry.name = internal::Utf8FromWide(wide);
        entry.spelled_exactly = false;
      }
      entries->push_back(std::move(entry));
    } while (FindNextFileW(find, &found));
    const DWORD error = GetLastError();
    FindClose(find);
    if (error == ERROR_NO_MORE_FILES) return Error();
    entries->clear();
    return WindowsError(dir, error);
  }

  Error GetFolderId(const std::string& dir, NodeId* id) override {
    if (HasNul(dir)) return BadName(dir);
    DWORD attributes = GetFileAttributesA(dir.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastError(dir);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return WindowsError(dir, ERROR_DIRECTORY);
    }
    return FileNodeId(dir, id);
  }

  Error RealPath(const std::string& path, std::string* real) override {
    if (path.empty() || HasNul(path)) return BadName(path);
    // Full path with "." and ".." taken out, then the longest part that
    // exists resolved by the system; what follows it does not exist yet and
    // is appended as given.
    DWORD size = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return LastError(path);
    std::string full(size, '\0');
    size = GetFullPathNameA(path.c_str(), size, full.data(), nullptr);
    if (size == 0) return LastError(path);
    if (size >= full.size()) return Error(Error::kOther, path);  // changed meanwhile
    full.resize(size);
    std::string missing;
    for (;;) {
      while (full.size() > 3 && IsSeparator(full.back())) full.pop_back();
      HANDLE existing = OpenForQuery(full);
      if (existing != INVALID_HANDLE_VALUE) {
        Error error = FinalPath(existing, full, real);
        CloseHandle(existing);
        if (!error.ok()) return error;
        break;
      }
      DWORD error = GetLastError();
      std::size_t at = full.find_last_of("\\/");
      if ((error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) ||
          at == std::string::npos || at + 1 >= full.size()) {
        return WindowsError(full, error);
      }
      missing.insert(0, full, at + 1);
      missing.insert(missing.begin(), '\\');
      full.resize(at + 1);  // keeps "C:\" whole
    }
    while (!real->empty() && IsSeparator(real->back())) real->pop_back();
    *real += missing;
    if (real->size() == 2 && (*real)[1] == ':') *real += '\\';
    return Error();
  }

  std::uint32_t GetAttributes(const std::string& path) override {
    if (HasNul(path)) return kInvalidAttributes;
    return GetFileAttributesA(path.c_str());
  }

  Error SetAttributes(const std::string& path,
                      std::uint32_t attributes) override {
    if (attributes == kInvalidAttributes) return Error(Error::kOther, path);
    if (HasNul(path)) return BadName(path);
    DWORD current = GetFileAttributesA(path.c_str());
    if (current == INVALID_FILE_ATTRIBUTES) return LastError(path);
    DWORD wanted = (attributes & kAttrReadOnly) != 0
                       ? current | FILE_ATTRIBUTE_READONLY
                       : current & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    if (wanted == current) return Error();
    wanted &= kSettableAttributes;
    if (wanted == 0) wanted = FILE_ATTRIBUTE_NORMAL;
    return Outcome(SetFileAttributesA(path.c_str(), wanted), path);
  }

  Error CreateFolder(const std::string& path) override {
    if (HasNul(path)) return BadName(path);
    return Outcome(CreateDirectoryA(path.c_str(), nullptr), path);
  }

  Error CopyFile(const std::string& from, const std::string& to) override {
    if (HasNul(from)) return BadName(from);
    if (HasNul(to)) return BadName(to);
    // Windows refuses to copy over a read-only file; Wine run by root
    // would not, so the refusal is made here on every host.
    if (IsReadOnly(to)) return WindowsError(to, ERROR_ACCESS_DENIED);
    NodeId source_id, target_id;
    if (FileNodeId(to, &target_id).ok() && FileNodeId(from, &source_id).ok() &&
        source_id == target_id) {
      return Error(Error::kSameFile, to);
    }
    if (GetFileAttributesA(to.c_str()) == INVALID_FILE_ATTRIBUTES) {
      // A new file: a copy that fails is removed by the system.
      return Outcome(CopyFileA(from.c_str(), to.c_str(), /*bFailIfExists=*/TRUE),
                     to);
    }
    // An existing file is replaced whole, never overwritten in place: the
    // copy is made beside it and renamed over it, so a full disk or a run
    // cut off leaves the old file as it was.
    std::string temp = Join(FolderOf(to), TempName());
    if (CopyFileA(from.c_str(), temp.c_str(), /*bFailIfExists=*/TRUE) == 0) {
      Error error = LastError(to);
      DeleteFileA(temp.c_str());
      return error;
    }
    if (MoveFileExA(temp.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) == 0) {
      Error error = LastError(to);
      SetFileAttributesA(temp.c_str(), FILE_ATTRIBUTE_NORMAL);
      DeleteFileA(temp.c_str());
      return error;
    }
    return Error();
  }

  Error ReadFile(const std::string& path, std::string* data) override {
    data->clear();
    HANDLE file = OpenDiskFile(path, GENERIC_READ,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
    if (file == INVALID_HANDLE_VALUE) return LastError(path);
    // A file larger than a string can hold is refused before a byte is
    // read: in a 32-bit program a size of 4 GiB or more would wrap in
    // size_t, and one of 2 GiB exceeds what the program can address.
    LARGE_INTEGER size;
    if (GetFileSizeEx(file, &size) &&
        static_cast<std::uint64_t>(size.QuadPart) > data->max_size()) {
      CloseHandle(file);
      return WindowsError(path, ERROR_FILE_TOO_LARGE);
    }
    std::vector<char> buffer(65536);
    try {
      if (size.QuadPart > 0) data->reserve(static_cast<std::size_t>(size.QuadPart));
      for (;;) {
        DWORD got = 0;
        if (!::ReadFile(file, buffer.data(), static_cast<DWORD>(buffer.size()),
                        &got, nullptr)) {
          Error error = LastError(path);
          data->clear();
          CloseHandle(file);
          return error;
        }
        if (got == 0) break;
        data->append(buffer.data(), got);
      }
    } catch (const std::exception&) {  // bad_alloc, length_error
      data->clear();
      data->shrink_to_fit();
      CloseHandle(file);
      return WindowsError(path, ERROR_NOT_ENOUGH_MEMORY);
    }
    CloseHandle(file);
    return Error();
  }

  Error WriteFileAtomic(const std::string& path,
                        std::string_view data) override {
    if (Error refused = MayWrite(path); !refused.ok()) return refused;
    // Written beside the file, then renamed over it: the old file or the new
    // one, never half a file. The replaced file's attributes stay.
    DWORD existing = GetFileAttributesA(path.c_str());
    std::string temp = Join(FolderOf(path), TempName());
    HANDLE file = CreateFileA(temp.c_str(), GENERIC_WRITE, 0, nullptr,
                              CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return LastError(path);
    bool ok = WriteAll(file, data.data(), data.size());
    DWORD error = ok ? NO_ERROR : GetLastError();
    if (CloseHandle(file) == 0 && ok) {
      ok = false;
      error = GetLastError();
    }
    if (ok && existing != INVALID_FILE_ATTRIBUTES &&
        (existing & kSettableAttributes) != 0) {
      SetFileAttributesA(temp.c_str(), existing & kSettableAttributes);
    }
    if (ok && MoveFileExA(temp.c_str(), path.c_str(),
                          MOVEFILE_REPLACE_EXISTING |
                              MOVEFILE_WRITE_THROUGH) == 0) {
      ok = false;
      error = GetLastError();
    }
    if (!ok) {
      DeleteFileA(temp.c_str());
      return WindowsError(path, error);
    }
    return Error();
  }

  bool CanWrite(const std::string& path) override {
    return MayWrite(path).ok();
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

  Error OpenExclusive(const std::string& path, OpenMode mode,
                      std::FILE** stream) override {
    *stream = nullptr;
    // Share mode 0: no other open of the file succeeds while this one holds
    // it. A read-only file is refused for the write modes by the system.
    DWORD access = mode == OpenMode::kRead ? GENERIC_READ
                                           : GENERIC_READ | GENERIC_WRITE;
    DWORD disposition =
        mode == OpenMode::kCreateOrEmpty ? OPEN_ALWAYS : OPEN_EXISTING;
    // Refused for writing as Windows refuses it (Wine run by root would
    // open it).
    if (mode != OpenMode::kRead && IsReadOnly(path)) {
      return WindowsError(path, ERROR_ACCESS_DENIED);
    }
    HANDLE file = OpenDiskFile(path, access, 0, disposition);
    if (file == INVALID_HANDLE_VALUE) return LastError(path);
    // Emptied only once it is held.
    if (mode == OpenMode::kCreateOrEmpty && !SetEndOfFile(file)) {
      Error error = LastError(path);
      CloseHandle(file);
      return error;
    }
    // Text mode: "\n" is written as CR LF, as the system's text files are.
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file),
                             _O_TEXT | (mode == OpenMode::kRead ? _O_RDONLY : 0));
    if (fd < 0) {
      CloseQuietly(file);
      return WindowsError(path, ERROR_TOO_MANY_OPEN_FILES);
    }
    std::FILE* opened = _fdopen(fd, mode == OpenMode::kRead ? "rt" : "r+t");
    if (opened == nullptr) {
      _close(fd);  // closes the handle too
      return WindowsError(path, ERROR_TOO_MANY_OPEN_FILES);
    }
    *stream = opened;
    return Error();
  }

  Error ReplaceFileWith(const std::string& from, const std::string& to) override {
    if (HasNul(from)) return BadName(from);
    if (HasNul(to)) return BadName(to);
    DWORD attributes = GetFileAttributesA(from.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastError(from);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      return WindowsError(from, ERROR_ACCESS_DENIED);
    }
    // A folder at `to` is refused by the move itself.
    return Outcome(MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING),
                   to);
  }

  Error RenameFolder(const std::string& from, const std::string& to) override {
    if (HasNul(from)) return BadName(from);
    if (HasNul(to)) return BadName(to);
    DWORD attributes = GetFileAttributesA(from.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastError(from);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
      return WindowsError(from, ERROR_DIRECTORY);
    }
    // Without MOVEFILE_REPLACE_EXISTING: never over an existing entry.
    return Outcome(MoveFileExA(from.c_str(), to.c_str(), 0), to);
  }

  Error RemoveFile(const std::string& path) override {
    if (HasNul(path)) return BadName(path);
    DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return LastError(path);
    if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      // A link to a folder (junction, symbolic link) is removed as a
      // folder; that takes the link only, never what it points at.
      if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        return Outcome(RemoveDirectoryA(path.c_str()), path);
      }
      return WindowsError(path, ERROR_ACCESS_DENIED);
    }
    // Windows refuses to delete a read-only file.
    if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) {
      SetFileAttributesA(path.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    return Outcome(DeleteFileA(path.c_str()), path);
  }

  Error RemoveFolder(const std::string& path) override {
    if (HasNul(path)) return BadName(path);
    return Outcome(RemoveDirectoryA(path.c_str()), path);
  }

  Error CopyFolderTime(const std::string& from, const std::string& to) override {
    if (HasNul(from)) return BadName(from);
    if (HasNul(to)) return BadName(to);
    for (const std::string* path : {&from, &to}) {
      DWORD attributes = GetFileAttributesA(path->c_str());
      if (attributes == INVALID_FILE_ATTRIBUTES) return LastError(*path);
      if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
        return WindowsError(*path, ERROR_DIRECTORY);
      }
    }
    HANDLE source = OpenForQuery(from);
    if (source == INVALID_HANDLE_VALUE) return LastError(from);
    FILETIME written;
    BOOL read = GetFileTime(source, nullptr, nullptr, &written);
    Error error = read ? Error() : LastError(from);
    CloseHandle(source);
    if (!error.ok()) return error;
    HANDLE target = CreateFileA(
        to.c_str(), FILE_WRITE_ATTRIBUTES,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (target == INVALID_HANDLE_VALUE) return LastError(to);
    error = Outcome(SetFileTime(target, nullptr, nullptr, &written), to);
    CloseHandle(target);
    return error;
  }
};

}  // namespace

bool OpenFilesBlockWrites() { return true; }

FileSystem& HostFileSystem() {
  static Win32FileSystem* host = new Win32FileSystem;  // used until exit
  return *host;
}

}  // namespace platform
