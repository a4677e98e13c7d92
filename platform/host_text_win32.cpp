/*
 * Converts text between UTF-8, UTF-16 and the system's ANSI code page through the Win32 conversion
 * calls. Each conversion calls the API twice: first with no buffer to learn the output length,
 * then again into a string of exactly that length. HostText falls back to its own input on any
 * failure, while the internal helpers give an empty result instead. AnsiFromWide also checks that
 * its ANSI text converts back to the same wide text.
 */
#include <string>

#include "platform/host_text.h"
#include "platform/wide_text_win32.h"
#include "platform/win32_api.h"

namespace platform {

std::string HostText(std::string_view utf8) {
  // Lengths beyond INT_MAX cannot be passed to the API's int counts, and empty input has nothing
  // to convert.
  if (utf8.empty() || utf8.size() > static_cast<std::size_t>(INT_MAX)) {
    return std::string(utf8);
  }
  // An explicit length rather than -1 keeps the terminator out of the count, so the results carry
  // no trailing NUL.
  int size = static_cast<int>(utf8.size());
  int wide_size =
      MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  if (wide_size <= 0) return std::string(utf8);
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), wide_size);
  int out_size = WideCharToMultiByte(CP_ACP, 0, wide.data(), wide_size,
                                     nullptr, 0, nullptr, nullptr);
  if (out_size <= 0) return std::string(utf8);
  std::string out(static_cast<std::size_t>(out_size), '\0');
  WideCharToMultiByte(CP_ACP, 0, wide.data(), wide_size, out.data(), out_size,
                      nullptr, nullptr);
  return out;
}

}  // namespace platform

namespace platform::internal {
namespace {

// Gives an empty string on empty, oversized or unconvertible input; `used_default` may be null,
// and when it is given the API sets it once a character had no mapping.
std::string Narrowed(UINT code_page, DWORD flags, std::wstring_view wide,
                     BOOL* used_default) {
  if (wide.empty() || wide.size() > static_cast<std::size_t>(INT_MAX)) {
    return std::string();
  }
  const int size = static_cast<int>(wide.size());
  int out_size = WideCharToMultiByte(code_page, flags, wide.data(), size,
                                     nullptr, 0, nullptr, used_default);
  if (out_size <= 0) return std::string();
  std::string out(static_cast<std::size_t>(out_size), '\0');
  WideCharToMultiByte(code_page, flags, wide.data(), size, out.data(),
                      out_size, nullptr, used_default);
  return out;
}

}  // namespace

std::wstring WideFromAnsi(std::string_view ansi) {
  if (ansi.empty() || ansi.size() > static_cast<std::size_t>(INT_MAX)) {
    return std::wstring();
  }
  const int size = static_cast<int>(ansi.size());
  int wide_size = MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, nullptr, 0);
  if (wide_size <= 0) return std::wstring();
  std::wstring wide(static_cast<std::size_t>(wide_size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, ansi.data(), size, wide.data(), wide_size);
  return wide;
}

// Clears *ansi first; empty wide text counts as success with an empty result. False means the name
// cannot be spelled exactly in the ANSI code page.
bool AnsiFromWide(std::wstring_view wide, std::string* ansi) {
  ansi->clear();
  if (wide.empty()) return true;
  // A UTF-8 code page takes neither the flag nor the question.
  const bool utf8 = GetACP() == CP_UTF8;
  BOOL used_default = FALSE;
  *ansi = Narrowed(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, wide,
                   utf8 ? nullptr : &used_default);
  // The way back must give the name again: a code page without best-fit
  // tables could still map two characters to one.
  return !ansi->empty() && !used_default && WideFromAnsi(*ansi) == wide;
}

std::string Utf8FromWide(std::wstring_view wide) {
  return Narrowed(CP_UTF8, 0, wide, nullptr);
}

}  // namespace platform::internal
