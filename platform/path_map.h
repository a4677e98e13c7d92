// Path texts to host paths.
//
// The converter builds Windows-style path texts and logs them as built; only
// when a text touches the file system is it mapped here. On Windows the text
// is used as it is.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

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

// Forgets what the case-insensitive look-up has cached about folders.
void ForgetPathCache();

// How many times the look-up has read a folder listing since start-up; lets
// tests check that the cache is used.
std::uint64_t PathCacheScans();

}  // namespace platform
