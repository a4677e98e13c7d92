// Texts of our own, written in UTF-8 in the source, in the encoding that the
// host's files and windows take.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// `utf8` unchanged on POSIX; on Windows in the system's ANSI code page
// (Windows-1252 on a German or English system), where a character the code
// page lacks becomes "?".
std::string HostText(std::string_view utf8);

}  // namespace platform
