#include "convert/io_text.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#include "platform/ascii_case.h"
#include "platform/file_system.h"

namespace {

// A text-mode read ends the file at this byte (Ctrl-Z).
constexpr char kEndOfFileMark = '\x1a';


bool is_blank(char c) { return c == ' ' || c == '\t'; }

// The file as a text-mode read delivers it: each CR LF pair as one LF, and
// nothing from an end-of-file mark on. Copied in runs between the pairs.
std::string cook(std::string_view raw) {
  raw = raw.substr(0, raw.find(kEndOfFileMark));
  std::string text(raw.size(), '\0');
  char* out = text.data();
  std::size_t start = 0;
  for (std::size_t cr = raw.find('\r'); cr != std::string_view::npos;
       cr = raw.find('\r', cr + 1)) {
    if (cr + 1 < raw.size() && raw[cr + 1] == '\n') {
      std::memcpy(out, raw.data() + start, cr - start);
      out += cr - start;
      start = cr + 1;
    }
  }
  if (start < raw.size()) {  // an empty view may have no data at all
    std::memcpy(out, raw.data() + start, raw.size() - start);
    out += raw.size() - start;
  }
  text.resize(static_cast<std::size_t>(out - text.data()));
  return text;
}

// Where the normalised text is written. A line never grows when it is
// normalised (blanks and CRs go, nothing is added that was not there), so
// the text is written in place of a buffer as large as the input, with no
// check per byte.
struct Writer {
  char* at;

  void put(char c) { *at++ = c; }
  void put(std::string_view text) {
    if (text.empty()) return;
    std::memcpy(at, text.data(), text.size());
    at += text.size();
  }
  void put_upper(std::string_view text) {
    for (char c : text) *at++ = platform::AsciiUpper(c);
  }
};

// Index of the end of the line starting at `i`: its LF, a CR, or the end.
std::size_t line_end(std::string_view s, std::size_t i) {
  // Searched by the library: a stray CR is rare once CR LF pairs are gone.
  std::size_t end = s.find('\n', i);
  if (end == std::string_view::npos) end = s.size();
  const std::size_t cr = s.substr(0, end).find('\r', i);
  return cr == std::string_view::npos ? end : cr;
}

// Writes the line end for a line that stops at `i` and returns where the
// next line starts. A CR before the LF is dropped. A stray CR, one no LF
// follows, ends the line as a LF would: the rest is the next line rather
// than being glued onto this one.
std::size_t end_line(std::string_view s, std::size_t i, Writer& out) {
  if (i == s.size()) return i;
  if (s[i] == '\r') {
    ++i;
    if (i < s.size() && s[i] == '\n') ++i;
  } else {
    ++i;
  }
  out.put('\n');
  return i;
}

std::int16_t normalise_key_line(std::string_view line, Writer& out) {
  std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return kIoTextBadKeyLine;
  std::size_t semicolon = line.find(';');
  // An "=" that only occurs in a comment does not make a key line.
  if (semicolon < equals) return kIoTextBadKeyLine;

  char* const start = out.at;
  std::size_t p = 0;
  while (p < line.size() && is_blank(line[p])) ++p;
  // A tab does not end the key.
  const std::size_t key = p;
  while (p < line.size() && line[p] != ' ' && line[p] != '=') ++p;
  out.put_upper(line.substr(key, p - key));
  while (p < line.size() && is_blank(line[p])) ++p;
  if (p < line.size() && line[p] == '=') {
    out.put('=');
    ++p;
    while (p < line.size() && is_blank(line[p])) ++p;
  }
  out.put(line.substr(p));
  while (out.at > start && is_blank(out.at[-1])) --out.at;
  return 0;
}

std::int16_t normalise(std::string_view s, Writer& out) {
  // A NUL byte makes no line of text; the system's reader would have ended
  // the file there and lost the rest without a word.
  if (s.find('\0') != std::string_view::npos) return kIoTextBadKeyLine;
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    if (c == '\n') {
      out.put('\n');
      ++i;
      continue;
    }
    if (c == '\r' || c == ' ') {  // indentation, or a line of spaces
      ++i;
      continue;
    }
    const std::size_t end = line_end(s, i);
    const std::string_view line = s.substr(i, end - i);
    if (c == ';') {
      out.put(line);
    } else if (c == '[') {
      std::size_t close = line.find(']');
      if (close == std::string_view::npos) return kIoTextNoBracket;
      out.put_upper(line.substr(0, close));
      out.put(']');  // the rest of a header line, a comment included, goes
    } else {
      std::int16_t status = normalise_key_line(line, out);
      if (status != 0) return status;
    }
    i = end_line(s, end, out);
  }
  return 0;
}

}  // namespace

std::int16_t io_normalise_text(std::string_view raw, std::string* text) {
  text->clear();
  try {
    const std::string cooked = cook(raw);
    std::string normalised(cooked.size(), '\0');
    Writer out{normalised.data()};
    std::int16_t status = normalise(cooked, out);
    if (status != 0) return status;
    normalised.resize(static_cast<std::size_t>(out.at - normalised.data()));
    *text = std::move(normalised);
    return 0;
  } catch (const std::bad_alloc&) {
    return kIoTextNoMemory;
  }
}

std::int16_t io_read_text(const char* path, std::string* text,
                          platform::Error* error) {
  text->clear();
  *error = platform::Error();
  std::string raw;
  try {
    // The host reads the file whole, so any failure to read it shows as a
    // failed open with the host's error.
    *error = platform::Fs().ReadFile(path, &raw);
    if (!error->ok()) return kIoTextCannotOpen;
  } catch (const std::bad_alloc&) {
    return kIoTextNoMemory;
  }
  return io_normalise_text(raw, text);
}

std::int16_t io_find_section(const char* text, const char* name,
                             const char** cursor) {
  return io_find_section(std::string_view(text), name, cursor);
}

std::int16_t io_find_section(std::string_view text, const char* name,
                             const char** cursor) {
  const std::size_t length = std::strlen(name);
  const char* const begin = text.data();
  const char* const end = begin + text.size();
  // Headers stand at line starts only: a "[" inside a value is no header.
  // Only the "[" are visited, not every line: a port list has 100,000
  // lines and a handful of headers.
  for (const char* p = begin; p < end; ++p) {
    p = static_cast<const char*>(
        std::memchr(p, '[', static_cast<std::size_t>(end - p)));
    if (p == nullptr) break;
    if ((p == begin || p[-1] == '\n') &&
        static_cast<std::size_t>(end - p) > length + 1 &&
        std::memcmp(p + 1, name, length) == 0 && p[1 + length] == ']') {
      p += length + 2;
      if (p < end && *p == '\n') ++p;
      *cursor = p;
      return 0;
    }
  }
  *cursor = nullptr;
  return -1;
}

std::int16_t io_next_line(char* buffer, std::size_t size,
                          const char** cursor) {
  if (size == 0) return 0;
  buffer[0] = '\0';
  const char* p = *cursor;
  // The next header ends the section; a "[" inside a line does not.
  if (size < 2 || p == nullptr || *p == '\0' || *p == '[') return 0;
  if (*p == '\n') {
    buffer[0] = '\n';
    buffer[1] = '\0';
    *cursor = p + 1;
    return 1;
  }
  const std::size_t limit = std::min<std::size_t>(
      size - 1, std::numeric_limits<std::int16_t>::max());
  const char* line_feed = std::strchr(p, '\n');
  const std::size_t length =
      line_feed != nullptr ? static_cast<std::size_t>(line_feed - p) : std::strlen(p);
  // The part of a line over the limit is skipped.
  const std::size_t count = std::min(length, limit);
  std::memcpy(buffer, p, count);
  buffer[count] = '\0';
  p += length;
  if (*p == '\n') ++p;
  *cursor = p;
  return static_cast<std::int16_t>(count);
}
