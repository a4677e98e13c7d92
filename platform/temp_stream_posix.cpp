#include "platform/temp_stream.h"

namespace platform {

// An unnamed file in the temporary folder: nothing is left behind, even
// when the process is killed.
std::FILE* OpenTemporaryStream() { return std::tmpfile(); }

std::FILE* OpenTemporaryFileStream(std::string_view bytes) {
  std::FILE* stream = OpenTemporaryStream();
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
