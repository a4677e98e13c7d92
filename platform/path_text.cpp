/*
 * Takes path texts apart and normalises host paths by text alone: SplitPathText takes off a drive
 * or a leading separator and passes each component to AddComponent, while ParentPath and LastName
 * cut NormalisedPath's result at its last slash.
 */
#include "platform/path_text.h"

#include "platform/ascii_case.h"

namespace platform::internal {
namespace {

// Adds one component to `parts`, taking "." and ".." out.
void AddComponent(std::string_view part, bool relative,
                  std::vector<std::string_view>* parts) {
  if (part == ".") return;
  if (part == "..") {
    // ".." removes the component before it unless that is a kept "..": "..\x\..\..\y" gives "..",
    // "..", "y".
    if (!parts->empty() && parts->back() != "..") {
      parts->pop_back();
      return;
    }
    // With a drive or a leading separator, a ".." at the top is dropped, so it never climbs above
    // the root.
    if (!relative) return;
  }
  parts->emplace_back(part);
}

}  // namespace

PathText SplitPathText(std::string_view text) {
  PathText p;
  p.empty = text.empty();
  std::string_view rest = text;
  if (text.size() >= 2 && IsAsciiLetter(text[0]) && text[1] == ':') {
    p.drive = text[0];
    rest = text.substr(2);
  } else if (text.empty() || !IsSeparator(text[0])) {
    p.relative = true;
  }
  p.parts.reserve(16);  // one allocation for any usual depth
  for (std::size_t pos = 0; pos < rest.size();) {
    if (IsSeparator(rest[pos])) {
      ++pos;
      continue;
    }
    std::size_t end = pos;
    while (end < rest.size() && !IsSeparator(rest[end])) ++end;
    AddComponent(rest.substr(pos, end - pos), p.relative, &p.parts);
    pos = end;
  }
  // This is judged on the text after the drive, so "d:" has no trailing separator while "D:\" has
  // one.
  p.trailing = !rest.empty() && IsSeparator(rest.back());
  return p;
}

std::string NormalisedPath(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (char c : path) {
    if (!IsSeparator(c)) {
      out += c;
    } else if (out.empty() || out.back() != '/') {
      out += '/';
    }
  }
  while (out.size() > 1 && out.back() == '/') out.pop_back();
  return out;
}

std::string ParentPath(std::string_view path) {
  std::string out = NormalisedPath(path);
  std::size_t slash = out.rfind('/');
  if (slash == std::string::npos) return ".";
  // A name in the root gets "/" as its parent, not an empty string.
  out.resize(slash == 0 ? 1 : slash);
  return out;
}

std::string LastName(std::string_view path) {
  std::string out = NormalisedPath(path);
  std::size_t slash = out.rfind('/');
  return slash == std::string::npos ? out : out.substr(slash + 1);
}

}  // namespace platform::internal
