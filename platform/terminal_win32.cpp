#include <io.h>

#include "platform/terminal.h"
#include "platform/win32_api.h"

namespace platform {

bool IsTerminal(std::FILE* stream) {
  // A console answers GetConsoleMode; a file or pipe does not.
  HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  return handle != INVALID_HANDLE_VALUE && GetConsoleMode(handle, &mode) != 0;
}

}  // namespace platform
