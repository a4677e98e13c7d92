// Temporary files on Windows. The C runtime's tmpfile() writes to the root of
// the current drive, where a user often may not: a file of our own in the
// user's temporary folder, which the system removes when its last handle
// closes.
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <string>

#include "platform/temp_stream.h"
#include "platform/temp_stream_host.h"
#include "platform/win32_api.h"

namespace platform {

std::FILE* OpenTemporaryStream() {
  wchar_t folder[MAX_PATH + 1];
  DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH) return nullptr;
  static std::atomic<unsigned> made{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::wstring path = std::wstring(folder) + L"inilifter-" +
                        std::to_wstring(GetCurrentProcessId()) + L"-" +
                        std::to_wstring(++made) + L".tmp";
    HANDLE file = CreateFileW(
        path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW,
        FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
      if (GetLastError() == ERROR_FILE_EXISTS) continue;  // another's name
      return nullptr;
    }
    int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_BINARY);
    if (fd < 0) {
      CloseHandle(file);
      return nullptr;
    }
    std::FILE* stream = _fdopen(fd, "w+b");
    if (stream == nullptr) _close(fd);  // closes the handle too
    return stream;
  }
  return nullptr;
}

std::FILE* OpenFileStandIn() { return OpenTemporaryStream(); }

void SetStreamTextMode(std::FILE* stream, bool text) {
  _setmode(_fileno(stream), text ? _O_TEXT : _O_BINARY);
}

}  // namespace platform
