// Temporary files on Windows. The C runtime's tmpfile() writes to the root of
// the current drive, where a user often may not: a file of our own in the
// user's temporary folder, which the system removes when its last handle
// closes.
#include <fcntl.h>
#include <io.h>

#include <atomic>
#include <string>

#include "platform/temp_stream.h"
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

std::FILE* OpenTemporaryFileStream(std::string_view bytes) {
  std::FILE* stream = OpenTemporaryStream();
  if (stream == nullptr) return nullptr;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size() ||
      std::fflush(stream) != 0) {
    std::fclose(stream);
    return nullptr;
  }
  // The bytes went in as they are; from here on the stream translates line
  // ends as the host's streams of disk files do.
  _setmode(_fileno(stream), _O_TEXT);
  std::rewind(stream);
  return stream;
}

bool ReadTemporaryFile(std::FILE* stream, std::string* bytes) {
  bytes->clear();
  if (std::fflush(stream) != 0) return false;
  _setmode(_fileno(stream), _O_BINARY);  // the bytes as they lie
  std::rewind(stream);
  char chunk[1 << 16];
  while (std::size_t n = std::fread(chunk, 1, sizeof chunk, stream)) {
    bytes->append(chunk, n);
  }
  return std::ferror(stream) == 0;
}

}  // namespace platform
