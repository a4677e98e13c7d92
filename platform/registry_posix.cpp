// The registry stand-in on POSIX: one small INI-like file, read here with a
// reader of its own, so the host layer depends on nothing above it.
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "platform/ascii_case.h"
#include "platform/file_system.h"
#include "platform/registry.h"

namespace platform {
namespace {

std::string NonEmptyEnv(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// The value of the first `name` in the first section `section` of `text`,
// read as the INI engine reads it: names match without regard to ASCII
// case, blanks around names and values go, a header is "[" name "]" with
// anything after "]" ignored, ";" and "#" start comments, a UTF-8
// byte-order mark is skipped. Nothing when the section or the key is
// missing.
std::optional<std::string> FindValue(std::string_view text,
                                     std::string_view section,
                                     std::string_view name) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  section = Trim(section);
  name = Trim(name);
  bool in_section = false;
  bool section_seen = false;
  while (!text.empty()) {
    std::size_t end = text.find_first_of("\r\n");
    std::string_view line = Trim(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    // A NUL ends a line's text, as it ends the string a caller gets.
    line = Trim(line.substr(0, line.find('\0')));
    if (!line.empty() && line.front() == '[') {
      std::size_t close = line.find(']');
      if (close != std::string_view::npos) {
        if (in_section) return std::nullopt;  // the first section wins
        in_section =
            !section_seen &&
            SameNameIgnoringCase(Trim(line.substr(1, close - 1)), section);
        section_seen = section_seen || in_section;
        continue;
      }
    }
    if (!in_section || line.empty() || line.front() == ';' ||
        line.front() == '#') {
      continue;
    }
    std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    if (SameNameIgnoringCase(Trim(line.substr(0, eq)), name)) {
      return std::string(Trim(line.substr(eq + 1)));
    }
  }
  return std::nullopt;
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
  std::string text;
  if (!Fs().ReadFile(RegistryFilePath(), &text).ok()) return std::nullopt;
  std::optional<std::string> value =
      FindValue(text, "HKEY_LOCAL_MACHINE\\" + key, name);
  // A value that does not fit the caller's buffer with its terminator is
  // not returned at all, as the registry's query refuses it.
  if (!value || value->empty() || value->size() + 1 > buffer_size) {
    return std::nullopt;
  }
  return value;
}

}  // namespace platform
