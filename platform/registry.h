// Registry values of HKEY_LOCAL_MACHINE.
//
// On POSIX there is no registry: the values live in an INI file, one section
// per key, named "[HKEY_LOCAL_MACHINE\<key>]", read as the INI engine reads
// (names without regard to case, blanks around names and values removed).
// The file is the one named by INILIFTER_REGISTRY, else
// ${XDG_CONFIG_HOME:-$HOME/.config}/inilifter/registry.ini.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace platform {

// The string value `name` of key `key` ("SOFTWARE\Maker\Product") under
// HKEY_LOCAL_MACHINE, as a query into a buffer of `buffer_size` bytes would
// return it: nothing when the key or value is missing, empty, not a string,
// or when the value with its terminator does not fit `buffer_size` bytes.
std::optional<std::string> ReadLocalMachineString(const std::string& key,
                                                  const std::string& name,
                                                  std::size_t buffer_size);

// Path of the file that stands for the registry on this host; empty where
// the real registry is used.
std::string RegistryFilePath();

}  // namespace platform
