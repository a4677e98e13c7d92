/*
 * Reads a string value under HKEY_LOCAL_MACHINE through the registry calls. The key is opened for
 * query only, read into a buffer of the caller's size and closed before the result is checked.
 * RegistryFilePath is empty because the real registry is used.
 */
#include <string>
#include <vector>

#include "platform/registry.h"
#include "platform/win32_api.h"

namespace platform {

std::optional<std::string> ReadLocalMachineString(const std::string& key,
                                                  const std::string& name,
                                                  std::size_t buffer_size) {
  // The size must fit the DWORD the query takes.
  if (buffer_size == 0 || buffer_size > MAXDWORD) return std::nullopt;
  HKEY handle = nullptr;
  if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE,
                    &handle) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  std::vector<char> buffer(buffer_size, '\0');
  DWORD type = 0;
  DWORD size = static_cast<DWORD>(buffer_size);
  // A value that does not fit fails with ERROR_MORE_DATA.
  LONG status =
      RegQueryValueExA(handle, name.c_str(), nullptr, &type,
                       reinterpret_cast<BYTE*>(buffer.data()), &size);
  RegCloseKey(handle);
  if (status != ERROR_SUCCESS || type != REG_SZ) return std::nullopt;
  // A value stored without its terminator may fill the buffer exactly.
  std::size_t length = 0;
  while (length < size && buffer[length] != '\0') ++length;
  // An empty value is refused, and so is one that fills the buffer with no terminator. With
  // buffer_size 4 and a stored "abcd", length is 4, and 5 bytes would be needed.
  if (length == 0 || length + 1 > buffer_size) return std::nullopt;
  return std::string(buffer.data(), length);
}

std::string RegistryFilePath() { return {}; }

}  // namespace platform
