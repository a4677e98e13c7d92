#include "platform/temp_stream.h"

#include "platform/temp_stream_host.h"

namespace platform {

std::FILE* OpenTemporaryFileStream(std::string_view bytes) {
  std::FILE* stream = OpenFileStandIn();
  if (stream == nullptr) return nullptr;
  if (std::fwrite(bytes.data(), 1, bytes.size(), stream) != bytes.size() ||
      std::fflush(stream) != 0) {
    std::fclose(stream);
    return nullptr;
  }
  // The bytes went in as they are; from here on the stream translates line
  // ends as the host's streams of disk files do.
  SetStreamTextMode(stream, true);
  std::rewind(stream);
  return stream;
}

bool ReadTemporaryFile(std::FILE* stream, std::string* bytes) {
  bytes->clear();
  if (std::fflush(stream) != 0) return false;
  SetStreamTextMode(stream, false);  // the bytes as they lie
  std::rewind(stream);
  char chunk[1 << 16];
  while (std::size_t n = std::fread(chunk, 1, sizeof chunk, stream)) {
    bytes->append(chunk, n);
  }
  return std::ferror(stream) == 0;
}

}  // namespace platform
