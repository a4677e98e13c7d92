// Internal to the Windows host layer: names between the system's wide
// (UTF-16) spelling and the ANSI code page the program's texts are in.
#pragma once

#include <string>
#include <string_view>

namespace platform::internal {

// `ansi` (a text in the ANSI code page) in UTF-16.
std::wstring WideFromAnsi(std::string_view ansi);

// `wide` in the ANSI code page, in *ansi; false when the code page cannot
// hold it as it is. No best fit: the system's would turn U+FF3C (fullwidth
// reverse solidus) into "\" and U+FF52 into "r", making of one name a path
// or another file's name.
bool AnsiFromWide(std::wstring_view wide, std::string* ansi);

// `wide` in UTF-8, for messages about a name the code page cannot hold.
std::string Utf8FromWide(std::wstring_view wide);

}  // namespace platform::internal
