#include "platform/temp_stream.h"

namespace platform {

// An unnamed file in the temporary folder: nothing is left behind, even
// when the process is killed.
std::FILE* OpenTemporaryStream() { return std::tmpfile(); }

}  // namespace platform
