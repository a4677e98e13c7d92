#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/registry.h"
#include "profile/private_profile.h"

namespace platform {
namespace {

std::string NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

}  // namespace

std::string RegistryFilePath() {
  std::string file = NonEmptyEnv("INILIFTER_REGISTRY");
  if (!file.empty()) return file;
  std::string config = NonEmptyEnv("XDG_CONFIG_HOME");
  // Relative values are invalid by the XDG rules and are ignored.
  if (config.empty() || config[0] != '/') {
    std::string home = NonEmptyEnv("HOME");
    config = (home.empty() ? std::string() : home) + "/.config";
  }
  if (config.back() != '/') config += '/';
  return config + "inilifter/registry.ini";
}

std::optional<std::string> ReadLocalMachineString(const std::string& key,
                                                  const std::string& name,
                                                  std::size_t buffer_size) {
  if (buffer_size == 0 || buffer_size > UINT32_MAX - 1) return std::nullopt;
  std::string section = "HKEY_LOCAL_MACHINE\\" + key;
  std::string file = RegistryFilePath();
  // One byte more than the caller's buffer tells a value that fills the
  // buffer exactly apart from one that was cut.
  std::vector<char> buffer(buffer_size + 1, '\0');
  std::uint32_t length = profile::GetPrivateProfileStringA(
      section.c_str(), name.c_str(), "", buffer.data(),
      static_cast<std::uint32_t>(buffer.size()), file.c_str());
  if (length == 0 || length + 1 > buffer_size) return std::nullopt;
  return std::string(buffer.data(), length);
}

}  // namespace platform
