// Names on the target system's file systems and in INI files match without
// regard to ASCII case; bytes outside A-Z and a-z compare as they are.
// Inline: every name of a large copy is folded, hashed and ordered here.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/fnv1a.h"

namespace platform {

constexpr bool IsAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr char AsciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

constexpr char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

inline std::string UpperCased(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiUpper(c);
  return out;
}

inline std::string LowerCased(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = AsciiLower(c);
  return out;
}

constexpr bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

// Names compared upper-cased byte by byte (unsigned, a prefix first): <0,
// 0 (the same name) or >0.
constexpr int CompareNamesIgnoringCase(std::string_view a, std::string_view b) {
  const std::size_t common = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(AsciiUpper(a[i]));
    const auto y = static_cast<unsigned char>(AsciiUpper(b[i]));
    if (x != y) return x < y ? -1 : 1;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

// The order of a folder listing on the target system (NTFS): by name
// compared upper-cased, then, for names that differ only in case (possible
// on POSIX hosts), by plain bytes.
constexpr bool NtfsNameLess(std::string_view a, std::string_view b) {
  const int by_upper = CompareNamesIgnoringCase(a, b);
  return by_upper != 0 ? by_upper < 0 : a < b;
}

// FNV-1a of `name` upper-cased: names SameNameIgnoringCase finds equal hash
// alike, and no upper-cased copy is made.
constexpr std::uint64_t NameHashIgnoringCase(std::string_view name) {
  return Fnv1a(name, [](char c) { return AsciiUpper(c); });
}

// Hash, equality and order for containers keyed by names; transparent, so a
// look-up takes any string_view as it stands.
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
// NTFS order for the entries of one folder where, as on the target system,
// names that differ only in case are one name: an ordered map with it keeps
// a folder's entries as listed and finds them by any spelling.
struct NtfsFolderOrder {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const {
    return CompareNamesIgnoringCase(a, b) < 0;
  }
};

}  // namespace platform
