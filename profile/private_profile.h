// The five private-profile operations, over our own INI engine.
//
// Same names, shapes and results as the Windows functions, in a namespace so
// a Windows build never clashes with the system's. Bytes in, bytes out; names
// match without regard to ASCII case. Files are named by path texts
// (platform/path_map.h).
//
// A file that exists but cannot be read, or is larger than kMaxIniFileSize
// (profile/ini_cache.h), reads as a missing file (the default, an empty
// list, 0) and fails every write and delete (0); the flush has nothing to
// write for it and returns 0. Such a file is never changed.
#pragma once

#include <cstdint>

namespace profile {

// Copies the value of `key` in `section`, or `default_value` ("" when null)
// when key, section or file is missing. Returns the characters copied without
// the terminator; size - 1 when the value was cut. A null section returns the
// section names, a null key the key names of the section, in list form (see
// GetPrivateProfileSectionA), size - 2 when cut.
std::uint32_t GetPrivateProfileStringA(const char* section, const char* key,
                                       const char* default_value, char* buffer,
                                       std::uint32_t size, const char* file);

// Copies the section's lines in file order as a list: each line NUL-ended,
// one more NUL after the last. Returns the count without the final NUL; 0
// with an empty list when file or section is missing or empty; exactly
// size - 2 when the section did not fit (the buffer still ends in two NULs).
std::uint32_t GetPrivateProfileSectionA(const char* section, char* buffer,
                                        std::uint32_t size, const char* file);

// The section names in file order, in list form. Returns 0 when the file is
// missing or has no sections; exactly size - 2 when the list did not fit.
std::uint32_t GetPrivateProfileSectionNamesA(char* buffer, std::uint32_t size,
                                             const char* file);

// Replaces all lines of `section` by the strings of `text` (list form; a
// string holding line breaks becomes several lines). A missing section is
// appended after the last one, a missing file created; a null text deletes
// the section. Returns non-zero on success (also when deleting a missing
// section), 0 on failure.
int WritePrivateProfileSectionA(const char* section, const char* text,
                                const char* file);

// Sets one key, creating section and file as needed; a null value deletes
// the key, a null key the section. Returns non-zero on success, 0 on failure.
// With section, key and value all null it writes out what is pending for
// `file` and returns 0 on success, non-zero when that failed.
int WritePrivateProfileStringA(const char* section, const char* key,
                               const char* value, const char* file);

}  // namespace profile
