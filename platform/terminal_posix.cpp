/*
 * Asks the C library whether a stream's descriptor is a terminal.
 */
#include <unistd.h>

#include "platform/terminal.h"

namespace platform {

bool IsTerminal(std::FILE* stream) { return isatty(fileno(stream)) != 0; }

}  // namespace platform
