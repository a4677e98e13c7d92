#include "platform/temp_stream.h"
#include "platform/temp_stream_host.h"

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace platform {

// A file that lives in memory only: the overlay's streams stand for files
// a preview must not write, so their bytes go to no disk, not even the
// temporary folder's.
std::FILE* OpenFileStandIn() {
#ifdef __linux__
  int fd = memfd_create("inilifter-overlay", MFD_CLOEXEC);
  if (fd >= 0) {
    if (std::FILE* stream = fdopen(fd, "w+b")) return stream;
    close(fd);
  }
#endif
  return std::tmpfile();
}

// An unnamed file in the temporary folder: nothing is left behind, even
// when the process is killed.
std::FILE* OpenTemporaryStream() { return std::tmpfile(); }

// POSIX streams read and write bytes as they are.
void SetStreamTextMode(std::FILE*, bool) {}

}  // namespace platform
