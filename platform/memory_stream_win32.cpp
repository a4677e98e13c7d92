// Memory streams on Windows: the C runtime has no stream whose close the
// owner hears of, so none are made yet, and the preview that needs them is
// refused before it starts.
#include "platform/memory_stream.h"

namespace platform {

bool MemoryStreamsAvailable() { return false; }

std::FILE* OpenMemoryStream(std::string, bool, MemoryStreamClosed) {
  return nullptr;
}

}  // namespace platform
