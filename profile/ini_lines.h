// How the INI dialect reads one line: blanks, headers, entries, and where
// lines break. Shared by the editable document and the read-only view, so
// that both read every file alike. Internal to profile/.
#pragma once

#include <cstddef>
#include <string_view>

#include "profile/ini_document.h"

namespace profile::ini_lines {

inline constexpr std::string_view kBom = "\xEF\xBB\xBF";

inline bool IsBlankChar(char c) { return c == ' ' || c == '\t'; }

inline std::string_view TrimLeft(std::string_view s) {
  while (!s.empty() && IsBlankChar(s.front())) s.remove_prefix(1);
  return s;
}

inline std::string_view TrimRight(std::string_view s) {
  while (!s.empty() && IsBlankChar(s.back())) s.remove_suffix(1);
  return s;
}

inline std::string_view Trim(std::string_view s) {
  return TrimRight(TrimLeft(s));
}

// What every read sees of a line: its text up to the first NUL.
inline std::string_view ReadText(std::string_view text) {
  return text.substr(0, text.find('\0'));
}

// The line breaks of a text, front to back. It keeps the next CR and the
// next LF, so a text costs one search per CR and per LF rather than a test
// of every byte against both.
class LineBreaks {
 public:
  explicit LineBreaks(std::string_view s)
      : s_(s), cr_(s.find('\r')), lf_(s.find('\n')) {}

  // Finds the first line break at or after `pos`: sets *stop to where it
  // begins, *next to the byte after it and *end to its kind. Returns false
  // when there is none.
  bool Next(std::size_t pos, std::size_t* stop, std::size_t* next,
            LineEnd* end) {
    if (cr_ < pos) cr_ = s_.find('\r', pos);
    if (lf_ < pos) lf_ = s_.find('\n', pos);
    std::size_t at = cr_ < lf_ ? cr_ : lf_;
    if (at == std::string_view::npos) return false;
    *stop = at;
    if (at == lf_) {
      *end = LineEnd::kLf;
      *next = at + 1;
    } else if (lf_ == at + 1) {
      *end = LineEnd::kCrLf;
      *next = at + 2;
    } else {
      *end = LineEnd::kCr;
      *next = at + 1;
    }
    return true;
  }

 private:
  std::string_view s_;
  std::size_t cr_;  // the next CR at or after the last position asked, or npos
  std::size_t lf_;  // the same for LF
};

// Sets *name and returns true when `text` is a section header.
inline bool HeaderName(std::string_view text, std::string_view* name) {
  std::string_view t = TrimLeft(text);
  if (t.empty() || t.front() != '[') return false;
  std::size_t close = t.find(']');
  if (close == std::string_view::npos) return false;
  *name = Trim(t.substr(1, close - 1));
  return true;
}

inline bool IsCommentStart(char c) { return c == ';' || c == '#'; }

// Key and value of an entry line; false for blank lines, comments and lines
// without "=".
inline bool SplitEntry(std::string_view text, std::string_view* key,
                       std::string_view* value) {
  std::string_view t = Trim(text);
  if (t.empty() || IsCommentStart(t.front())) return false;
  std::size_t eq = t.find('=');
  if (eq == std::string_view::npos) return false;
  *key = TrimRight(t.substr(0, eq));
  *value = TrimLeft(t.substr(eq + 1));
  return true;
}

// A line as SectionLines lists it; false for a blank one.
inline bool ReadSectionLine(std::string_view read_text, SectionLine* line) {
  if (SplitEntry(read_text, &line->key, &line->text)) {
    line->entry = true;
    return true;
  }
  line->entry = false;
  line->key = {};
  line->text = Trim(read_text);
  return !line->text.empty();
}

}  // namespace profile::ini_lines
