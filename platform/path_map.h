// Path texts to host paths.
//
// The converter builds Windows-style path texts and logs them as built; only
// when a text touches the file system is it mapped here. On Windows the text
// is used as it is.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Host path for a path text. On POSIX:
// - "\" and "/" both separate components; repeated separators collapse.
// - A leading drive ("c:", "C:\...") maps to the folder named by
//   INILIFTER_DRIVE_<LETTER> (letter upper-cased), else to
//   ${XDG_DATA_HOME:-$HOME/.local/share}/inilifter/drive_<letter>, created
//   when first used.
// - A leading separator without a drive starts at the host root.
// - Other texts are relative to the working directory.
// - "." and ".." are taken out by name, as on Windows ("c:\a\..\b" is
//   "c:\b"); ".." never climbs above a drive's folder or the host root, and
//   only a relative text keeps a leading "..".
// - Each existing component is found without regard to ASCII case: the exact
//   spelling first, else the case-insensitive match that sorts first.
//   Components that do not exist keep the spelling given.
// A trailing separator is kept as one "/". A text holding a NUL maps to ""
// (no file), so that it never names a shorter path.
std::string HostPath(std::string_view text);

// Holds the mapping of one folder as it is now, for a stretch of calls on
// files in it (the files of one folder walk step, the file of one profile
// call): while any pin holds it, texts in that folder map without checking
// the folder again, and the folder's cached listing is taken as current
// (entries this process creates are added to it). A call that then fails
// because the folder moved maps again with every check (see
// internal::HostPathChecked). The folder is the one `path_text` names when
// it ends in a separator, else the one that holds it. Pins may be made and
// dropped on any thread.
class FolderMappingPin {
 public:
#ifdef _WIN32
  explicit FolderMappingPin(std::string_view) {}  // texts are used as given
#else
  explicit FolderMappingPin(std::string_view path_text);
  ~FolderMappingPin();
#endif
  FolderMappingPin(const FolderMappingPin&) = delete;
  FolderMappingPin& operator=(const FolderMappingPin&) = delete;

 private:
#ifndef _WIN32
  std::string key_;   // of the pinned mapping in the cache; empty: none
  std::string host_;  // its host folder when it exists
#endif
};

// The pins of a folder walk: each folder is pinned while its entries are
// visited (Enter from FolderVisitor::FolderListed, Leave from FolderDone),
// so that a walk over thousands of files checks each folder once, not once
// per file. For walks whose visitors only read, or write below the folder
// in ways the pin follows (entries this process creates or removes).
class WalkPins {
 public:
  void Enter(const std::string& folder) {
    const bool ends_in_separator =
        !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
    pins_.push_back(std::make_unique<FolderMappingPin>(
        ends_in_separator ? folder : folder + "\\"));
  }
  void Leave() {
    if (!pins_.empty()) pins_.pop_back();
  }

 private:
  std::vector<std::unique_ptr<FolderMappingPin>> pins_;
};

// Forgets what the case-insensitive look-up has cached about folders.
void ForgetPathCache();

// How many times the look-up has read a folder listing since start-up; lets
// tests check that the cache is used.
std::uint64_t PathCacheScans();

}  // namespace platform
