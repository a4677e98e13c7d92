#include "convert/io_line.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <limits>
#include <string_view>

namespace {

constexpr std::size_t kNotFound = std::string_view::npos;

std::FILE* g_log = nullptr;
RunEvents* g_events = &NoRunEvents();

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Index of the first `c` in `text` before its first line feed or its end.
std::size_t find_in_line(const char* text, char c) {
  for (std::size_t i = 0; text[i] != '\0' && text[i] != '\n'; ++i) {
    if (text[i] == c) return i;
  }
  return kNotFound;
}

// Whether `text` begins with `prefix`.
bool starts_with(const char* text, const char* prefix) {
  for (; *prefix != '\0'; ++text, ++prefix) {
    if (*text != *prefix) return false;
  }
  return true;
}

// Every number written is the signed value of its low 16 bits.
std::int16_t low16(std::int32_t value) {
  return static_cast<std::int16_t>(
      static_cast<std::uint16_t>(static_cast<std::uint32_t>(value)));
}

// Writes the signed value of the low 16 bits of `value` at `at` (room for
// "-32768") and returns the end.
char* put_number(std::int32_t value, char* at) {
  return std::to_chars(at, at + 6, low16(value)).ptr;
}

// Skips blanks (not tabs) at *pos, then reads the digit run there into
// *value (0 for an empty run) and leaves *pos behind it. Returns false when
// the run has more digits than a number may have.
bool read_number(const char* line, std::size_t* pos, std::int32_t* value) {
  while (line[*pos] == ' ') ++*pos;
  std::size_t digits = 0;
  std::int32_t number = 0;
  for (; is_digit(line[*pos]); ++*pos, ++digits) {
    if (digits < kMaxNumberDigits) number = number * 10 + (line[*pos] - '0');
  }
  *value = number;
  return digits <= kMaxNumberDigits;
}

void warn_wrong_entry(const char* line, const char* section) {
  if (g_log == nullptr) return;
  std::fputs("CONVERT IO_INF: warning: wrong entry in ", g_log);
  std::fputs("io_inf.ini\n", g_log);
  std::fprintf(g_log, "                Section: %s\n", section);
  std::fprintf(g_log, "                         %s\n", line);
  // The entry without the blanks around it: a line cut at the buffer's
  // size may end in one.
  std::string_view entry(line);
  while (!entry.empty() && (entry.front() == ' ' || entry.front() == '\t')) {
    entry.remove_prefix(1);
  }
  while (!entry.empty() && (entry.back() == ' ' || entry.back() == '\t')) {
    entry.remove_suffix(1);
  }
  g_events->WrongEntry(section, entry);
}

}  // namespace

std::int16_t char_pos(const char* text, char c) {
  std::size_t index = find_in_line(text, c);
  if (index == kNotFound ||
      index >= static_cast<std::size_t>(std::numeric_limits<std::int16_t>::max())) {
    return 0;
  }
  return static_cast<std::int16_t>(index + 1);
}

void io_set_log(std::FILE* log, RunEvents& events) {
  g_log = log;
  g_events = &events;
}

std::int16_t io_conv_line(const char* line, const char* section,
                          std::string* out) {
  out->clear();
  return io_conv_line_append(line, section, out);
}

std::int16_t io_conv_line_append(const char* line, const char* section,
                                 std::string* out) {
  if (line[0] == '\n') {
    out->append("\r\n");
    return 0;
  }
  if (line[0] == ';') {
    out->append(line).append("\r\n");
    return 0;
  }
  const char* digital_word;
  const char* analog_word;
  if (starts_with(line, "PORTIN")) {
    digital_word = "INW";
    analog_word = "ANIN";
  } else if (starts_with(line, "PORTOUT")) {
    digital_word = "OUTW";
    analog_word = "ANOUT";
  } else {
    return 0;  // other entries of a driver section are dropped
  }
  // The marks every port line is read by, each found by the library's
  // search (a conversion has a line per port).
  const std::string_view text(line, std::strcspn(line, "\n"));
  const std::size_t equals = text.find('=');
  const std::size_t comma = text.find(',');
  const bool semicolon = text.find(';') != kNotFound;

  bool wrong = false;
  std::int32_t key_number = 0;
  char type = '\0';
  if (equals == kNotFound) {
    wrong = true;  // no type letter
  } else {
    // Every digit of the key and its "=" joins into the key number
    // (PORTIN1_2 is 12).
    std::size_t digits = 0;
    for (std::size_t i = 0; i <= equals; ++i) {
      if (!is_digit(line[i])) continue;
      if (digits < kMaxNumberDigits) {
        key_number = key_number * 10 + (line[i] - '0');
      }
      ++digits;
    }
    // More digits than a number holds are refused rather than guessed at.
    if (digits > kMaxNumberDigits) wrong = true;
    type = line[equals + 1];
  }
  const bool digital = type == 'D';
  const bool analog = type == 'A';
  if (!digital && !analog) wrong = true;

  std::int32_t first = 0;
  std::int32_t fields[3] = {0, 0, 0};
  std::size_t cursor = 0;
  if (comma == kNotFound) {
    // A "D" or "A" entry without any number has nothing to convert: reported
    // as a wrong entry instead of inventing one.
    if (digital || analog) wrong = true;
  } else {
    cursor = comma + 1;
    std::int32_t value = 0;
    if (!read_number(line, &cursor, &value)) wrong = true;
    first = digital ? 2 * value - 2 : value;
    if (analog) {
      for (std::int32_t& field : fields) {
        std::size_t next = find_in_line(line + cursor, ',');
        if (next == kNotFound) {
          // Fewer than four numbers: the missing ones are not made up.
          wrong = true;
          break;
        }
        cursor += next + 1;
        if (!read_number(line, &cursor, &field)) wrong = true;
      }
    }
  }

  const std::int32_t key_value = 2 * key_number - 2;
  if (wrong) {
    warn_wrong_entry(line, section);
  } else {
    // Made in place and appended once: a conversion has a line per port.
    char entry[40];  // "ANOUT" and four numbers with their separators
    const std::string_view word = digital ? digital_word : analog_word;
    char* end = std::copy(word.begin(), word.end(), entry);
    end = put_number(first, end);
    *end++ = '=';
    end = put_number(key_value, end);
    if (analog) {
      *end++ = ',';
      end = put_number(fields[0], end);
      *end++ = ',';
      end = put_number(fields[2], end);
    }
    out->append(entry, static_cast<std::size_t>(end - entry));
  }
  // With a semicolon on the line, everything behind the last number read
  // (the whole line when no comma was found) is carried over.
  if (semicolon) out->append(line + cursor);
  out->append("\r\n", 2);
  return 0;
}
