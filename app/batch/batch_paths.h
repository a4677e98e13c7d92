// Path texts the batch makes from a job's folders, in the folders' own
// separators.
#pragma once

#include <string>

// A path text below `folder`, joined with the separator the folder uses.
inline std::string Below(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  char last = folder.back();
  if (last == '\\' || last == '/') return folder + name;
  std::size_t at = folder.find_last_of("\\/");
  return folder + (at == std::string::npos ? '\\' : folder[at]) + name;
}

// `folder` without the separators it ends in.
inline std::string WithoutTrailingSeparators(std::string folder) {
  while (!folder.empty() && (folder.back() == '\\' || folder.back() == '/')) {
    folder.pop_back();
  }
  return folder;
}

// Where the batch makes a copy of a fresh installation before it takes the
// new installation's place: complete and checked there, then renamed.
inline std::string PartialCopyOf(const std::string& new_installation) {
  return WithoutTrailingSeparators(new_installation) + ".inilifter-partial";
}
