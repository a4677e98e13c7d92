// Internal to platform/: keeps the case-insensitive look-up's cached folder
// listings in step with the entries this process creates itself.
#pragma once

#include <cstdint>
#include <string>

namespace platform::internal {

// Construct before creating the entry at host path `path`; call Created()
// once it exists. If the cached listing of its folder was current before the
// creation, the new name is added and the listing stays current, so creating
// many files in one folder never rescans it. Otherwise nothing happens and
// the next look-up rescans.
class PathCacheNote {
 public:
  explicit PathCacheNote(const std::string& path);
  void Created();

 private:
  std::string folder_;
  std::string name_;
  bool current_ = false;
  std::int64_t mtime_ns_ = 0;  // of the folder when the note was made
};

}  // namespace platform::internal
