// Names and keys of files as the target system sees them: names do not tell
// ASCII case apart there, so neither do keys, hashes or comparisons here.
// Bytes outside A-Z and a-z compare as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fnv1a.h"

namespace platform {

constexpr char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

// FNV-1a of `name` upper-cased: names SameNameIgnoringCase finds equal hash
// alike, and no upper-cased copy is made.
constexpr std::uint64_t NameHashIgnoringCase(std::string_view name) {
  return Fnv1a(name, [](char c) { return AsciiUpper(c); });
}

// Hash and equality for unordered containers keyed by names; transparent,
// so a look-up takes any string_view as it stands.
struct CaseBlindHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view name) const {
    return static_cast<std::size_t>(NameHashIgnoringCase(name));
  }
};
struct CaseBlindEqual {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    return SameNameIgnoringCase(a, b);
  }
};

// Names compared upper-cased byte by byte: <0, 0 (the same name) or >0.
constexpr int CompareNamesIgnoringCase(std::string_view a, std::string_view b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(AsciiUpper(a[i]));
    const auto y = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  return 0;
}

// The order of a folder listing on the target system (NTFS): by name compared
// upper-cased byte by byte, then, for names that differ only in case
// (possible on POSIX hosts), by plain bytes.
constexpr bool NtfsNameLess(std::string_view a, std::string_view b) {
  const int order = CompareNamesIgnoringCase(a, b);
  return order != 0 ? order < 0 : a < b;
}

// NTFS order for the entries of one folder where, as on the target system,
// names that differ only in case are one name: an ordered map with it keeps
// a folder's entries as listed and finds them by any spelling. Transparent.
struct NtfsFolderOrder {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    return CompareNamesIgnoringCase(a, b) < 0;
  }
};

// `host_path` (a mapped host path, not a path text) with "/" between
// components, no trailing separator, ASCII letters upper-cased.
std::string PathKey(std::string_view host_path);

// Whether key `key` names `folder_key` or something below it.
bool KeyIsUnder(std::string_view key, std::string_view folder_key);

}  // namespace platform
