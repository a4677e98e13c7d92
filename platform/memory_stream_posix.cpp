// Memory streams on glibc: fopencookie, whose close hook tells the owner
// when the stream is closed.
#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/memory_stream.h"

namespace platform {
namespace {

// State behind one fopencookie stream; Close deletes it. A seek may leave position past the end of
// bytes.
struct Cookie {
  std::string bytes;
  std::size_t position = 0;
  bool writable = false;
  bool written = false;
  MemoryStreamClosed on_close;
};

ssize_t Read(void* cookie, char* buffer, std::size_t size) {
  Cookie& c = *static_cast<Cookie*>(cookie);
  // Returning 0 at or past the end tells stdio it has reached end of file.
  if (c.position >= c.bytes.size()) return 0;
  std::size_t n = std::min(size, c.bytes.size() - c.position);
  std::memcpy(buffer, c.bytes.data() + c.position, n);
  c.position += n;
  return static_cast<ssize_t>(n);
}

ssize_t Write(void* cookie, const char* buffer, std::size_t size) {
  Cookie& c = *static_cast<Cookie*>(cookie);
  if (!c.writable) return -1;
  // A write after a seek past the end first fills the gap with zero bytes: with 4 bytes and
  // position 6, the string grows to 6 before the write.
  if (c.position > c.bytes.size()) c.bytes.resize(c.position, '\0');
  // Overwrites the bytes the write overlaps and appends the rest: 5 bytes written at position 2 of
  // a 4-byte string replace 2 of them and leave 7 bytes.
  std::size_t overlap = std::min(size, c.bytes.size() - c.position);
  c.bytes.replace(c.position, overlap, buffer, size);
  c.position += size;
  c.written = true;
  return static_cast<ssize_t>(size);
}

int Seek(void* cookie, off64_t* offset, int whence) {
  Cookie& c = *static_cast<Cookie*>(cookie);
  off64_t base = 0;
  if (whence == SEEK_CUR) base = static_cast<off64_t>(c.position);
  if (whence == SEEK_END) base = static_cast<off64_t>(c.bytes.size());
  off64_t target = base + *offset;
  // Positions past the end are allowed; only a negative target is refused.
  if (target < 0) return -1;
  c.position = static_cast<std::size_t>(target);
  *offset = target;
  return 0;
}

int Close(void* cookie) {
  Cookie* c = static_cast<Cookie*>(cookie);
  // The owner gets the final bytes before the cookie is freed.
  if (c->on_close) c->on_close(std::move(c->bytes), c->written);
  delete c;
  return 0;
}

}  // namespace

bool MemoryStreamsAvailable() { return true; }

std::FILE* OpenMemoryStream(std::string bytes, bool writable,
                            MemoryStreamClosed on_close) {
  auto* cookie = new Cookie{std::move(bytes), 0, writable, false,
                            std::move(on_close)};
  cookie_io_functions_t functions{Read, Write, Seek, Close};
  std::FILE* stream = fopencookie(cookie, writable ? "r+" : "r", functions);
  if (stream == nullptr) delete cookie;
  return stream;
}

}  // namespace platform
