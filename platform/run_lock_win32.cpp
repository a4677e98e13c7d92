// Lock files on Windows: LockFileEx on one byte far past the file's text,
// so that others can still open the file and read who holds it. Locks of
// separate handles exclude each other, in one process too, and the system
// drops them when the process ends, however it ends.
#include <string>

#include "platform/run_lock.h"
#include "platform/win32_api.h"

namespace platform {
namespace {

// Far past any text of ours; a lock may lie beyond a file's end.
constexpr DWORD kLockedByteHigh = 0x100;

std::string ReadAll(HANDLE file) {
  std::string text;
  OVERLAPPED at{};
  char buffer[4096];
  for (;;) {
    DWORD got = 0;
    at.Offset = static_cast<DWORD>(text.size());
    if (!ReadFile(file, buffer, sizeof buffer, &got, &at) || got == 0) break;
    text.append(buffer, got);
    if (text.size() > 65536) break;  // a lock file of ours is a few lines
  }
  return text;
}

class WindowsLockFile : public LockFile {
 public:
  WindowsLockFile(HANDLE file, std::string path)
      : file_(file), path_(std::move(path)) {}
  ~WindowsLockFile() override {
    OVERLAPPED at{};
    at.OffsetHigh = kLockedByteHigh;
    UnlockFileEx(file_, 0, 1, 0, &at);
    CloseHandle(file_);
  }

  Error Write(std::string_view text) override {
    LARGE_INTEGER start{};
    DWORD put = 0;
    if (!SetFilePointerEx(file_, start, nullptr, FILE_BEGIN) ||
        !WriteFile(file_, text.data(), static_cast<DWORD>(text.size()), &put,
                   nullptr) ||
        put != text.size() || !SetEndOfFile(file_) ||
        !FlushFileBuffers(file_)) {
      return WindowsError(path_, GetLastError());
    }
    return Error();
  }

  Error Remove() override {
    FILE_DISPOSITION_INFO disposition{};
    disposition.DeleteFile = TRUE;
    if (!SetFileInformationByHandle(file_, FileDispositionInfo, &disposition,
                                    sizeof disposition)) {
      return WindowsError(path_, GetLastError());
    }
    return Error();
  }

 private:
  HANDLE file_;
  std::string path_;
};

}  // namespace

Error TakeLockFile(const std::string& path, std::unique_ptr<LockFile>* lock,
                   std::string* text, LockWait wait) {
  lock->reset();
  text->clear();
  if (path.find('\0') != std::string::npos) {
    return Error(Error::kBadPath, path);
  }
  // A holder removes its file before it lets go: a lock won on a file about
  // to go is no lock, and a name whose file is going cannot be opened until
  // it has gone, so both are tried again.
  DWORD code = ERROR_SHARING_VIOLATION;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // FILE_FLAG_OPEN_REPARSE_POINT: a link at `path` is opened itself, and
    // then refused as no lock file of ours.
    HANDLE file = CreateFileA(
        path.c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
        nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      code = GetLastError();
      if (code != ERROR_ACCESS_DENIED) break;
      Sleep(10);
      continue;
    }
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileInformationByHandle(file, &info) &&
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      CloseHandle(file);
      return Error(Error::kNotRegularFile, path);
    }
    OVERLAPPED at{};
    at.OffsetHigh = kLockedByteHigh;
    const DWORD how = LOCKFILE_EXCLUSIVE_LOCK |
                      (wait == LockWait::kNo ? LOCKFILE_FAIL_IMMEDIATELY : 0);
    if (!LockFileEx(file, how, 0, 1, 0, &at)) {
      code = GetLastError();
      *text = ReadAll(file);
      CloseHandle(file);
      return code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING
                 ? Error(Error::kSharingViolation, path)
                 : WindowsError(path, code);
    }
    FILE_STANDARD_INFO standard{};
    if (GetFileInformationByHandleEx(file, FileStandardInfo, &standard,
                                     sizeof standard) &&
        standard.DeletePending) {
      CloseHandle(file);
      Sleep(10);
      continue;
    }
    *text = ReadAll(file);
    *lock = std::make_unique<WindowsLockFile>(file, path);
    return Error();
  }
  return WindowsError(path, code);
}

long CurrentProcessId() { return static_cast<long>(GetCurrentProcessId()); }

std::string HostName() {
  char name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = sizeof name;
  if (!GetComputerNameA(name, &size)) return std::string();
  return std::string(name, size);
}

}  // namespace platform
