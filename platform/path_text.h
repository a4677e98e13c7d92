// Path texts taken apart and host paths put together, by their text alone:
// nothing here looks at the disk or the environment. The rules are
// HostPath's (platform/path_map.h).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform::internal {

constexpr bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// A path text taken apart.
struct PathText {
  char drive = '\0';      // the letter of a leading "c:" as given; '\0': none
  bool relative = false;  // neither a drive nor a leading separator
  // The components, "." and ".." taken out; views into the text, which must
  // outlive them.
  std::vector<std::string_view> parts;
  bool trailing = false;  // ends in a separator
  bool empty = false;     // the text was ""
};

// Splits `text` at "\" and "/", repeated separators counting as one, and
// takes "." and ".." out by name as Windows does: ".." never climbs above
// a drive's root or the host root; only a relative text keeps a leading "..".
PathText SplitPathText(std::string_view text);

// Components of `p` that name the folder of the path: all of them after a
// trailing separator, else all but the last.
inline std::size_t FolderCount(const PathText& p) {
  if (p.trailing || p.parts.empty()) return p.parts.size();
  return p.parts.size() - 1;
}

// Splits `text` into its folder part (up to and with its last separator)
// and a last component that maps on its own ("." and ".." do not); false
// when it has no such shape.
inline bool SplitLeaf(std::string_view text, std::string_view* folder,
                      std::string_view* leaf) {
  std::size_t sep = text.find_last_of("\\/");
  if (sep == std::string_view::npos || sep + 1 == text.size()) return false;
  *leaf = text.substr(sep + 1);
  if (*leaf == "." || *leaf == "..") return false;
  *folder = text.substr(0, sep + 1);
  return true;
}

// `path` (a host path, or a text that names folders by "/" and "\\") with one
// "/" between components and no trailing separator, except the root "/".
std::string NormalisedPath(std::string_view path);

// The folder that holds `path` and its last name, of NormalisedPath(path):
// "/" for a name in the root, "." for a bare name.
std::string ParentPath(std::string_view path);
std::string LastName(std::string_view path);

// A host path without trailing "/", except the root "/" itself.
inline std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Host folder `base` joined by "/" with the first `count` of `parts`; "."
// for none of a relative path, "/" for none from an empty base otherwise.
template <typename Parts>
std::string Join(const std::string& base, bool relative, const Parts& parts,
                 std::size_t count) {
  std::string out = base;
  for (std::size_t i = 0; i < count; ++i) {
    if (!out.empty() && out.back() != '/') out += '/';
    out += parts[i];
  }
  if (out.empty()) out.push_back(relative ? '.' : '/');
  return out;
}

}  // namespace platform::internal
