// Texts of a failed file open, as the framework's file error words them.
#pragma once

#include <cstddef>
#include <string>

// Bytes of the buffer the text is fetched into, terminator included; a
// longer text is cut to fit.
inline constexpr std::size_t kFileErrorTextSize = 4096;

// The text for file-error cause `cause` (0 none ... 14 endOfFile) naming
// `path`, "eine unbenannte Datei" when `path` is empty. An unknown cause
// gets the generic text.
std::string FileErrorText(int cause, const std::string& path);
