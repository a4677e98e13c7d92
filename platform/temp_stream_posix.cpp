#include "platform/temp_stream.h"

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace platform {
namespace {

// A file that lives in memory only: the overlay's streams stand for files
// a preview must not write, so their bytes go to no disk, not even the
// temporary folder's.
std::FILE* OpenMemoryFileStream() {
#ifdef __linux__
  int fd = memfd_create("inilifter-overlay", MFD_CLOEXEC);
  if (fd >= 0) {
    if (std::FILE* stream = fdopen(fd, "w+b")) return stream;
    close(fd);
  }
#endif
  return std::tmpfile();
}

}  // namespace

// An unnamed file in the temporary folder: nothing is left behind, even
// when the process is killed.
std::FILE* OpenTemporaryStream() { return std::tmpfile(); }

std::FILE* OpenTemporaryFileStream(std::string_view bytes) {
  std::FILE* stream = OpenMemoryFileStream();
  if (stream == nullptr) return nullptr;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size() ||
      std::fflush(stream) != 0) {
    std::fclose(stream);
    return nullptr;
  }
  std::rewind(stream);
  return stream;
}

bool ReadTemporaryFile(std::FILE* stream, std::string* bytes) {
  bytes->clear();
  if (std::fflush(stream) != 0) return false;
  std::rewind(stream);
  char chunk[1 << 16];
  while (std::size_t n = std::fread(chunk, 1, sizeof chunk, stream)) {
    bytes->append(chunk, n);
  }
  return std::ferror(stream) == 0;
}

}  // namespace platform
