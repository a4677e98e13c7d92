// The old io_inf.ini as text: read whole, normalised into one line shape,
// searched for a section, handed out line by line.
//
// Normalised text: lines ended by "\n" (the last may lack it), each one of
// - empty;
// - a comment: ";" and its text as in the file;
// - a header: "[", the name upper-cased, "]";
// - a key line: the key upper-cased, "=", the value as in the file, with no
//   blanks around the key, none directly after "=" and none trailing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/error.h"

// Statuses of io_read_text. (-3, a read that stopped early, cannot happen
// apart from a failed open: the host reads a file whole.)
inline constexpr std::int16_t kIoTextCannotOpen = -1;
inline constexpr std::int16_t kIoTextNoMemory = -2;
inline constexpr std::int16_t kIoTextNoBracket = -4;  // "[" line without "]"
inline constexpr std::int16_t kIoTextBadKeyLine = -5;

// Line buffer size the converter reads with: lines of at most 254
// characters, longer ones are cut.
inline constexpr std::size_t kIoLineSize = 255;

// Normalises `raw` (the file's bytes, line ends CR LF or LF) into *text.
// Returns 0, or kIoTextNoBracket / kIoTextBadKeyLine for a malformed line
// anywhere, with *text empty.
std::int16_t io_normalise_text(std::string_view raw, std::string* text);

// Reads and normalises the file at `path`. Returns 0 with the text in *text,
// or a negative status with *text empty; for kIoTextCannotOpen *error tells
// why the host could not read it.
std::int16_t io_read_text(const char* path, std::string* text,
                          platform::Error* error);

// Finds the header line "[name]" (name compared exactly) at a line start.
// Returns 0 with *cursor behind the header line, or -1 with *cursor null.
std::int16_t io_find_section(const char* text, const char* name,
                             const char** cursor);
// The same within `text`, whose length is known (saves measuring a large
// text once per section looked for).
std::int16_t io_find_section(std::string_view text, const char* name,
                             const char** cursor);

// Copies the line under *cursor into `buffer` (at most size - 1 characters
// and a terminator; the rest of a longer line is skipped) and moves *cursor
// to the next line. Returns the characters copied, 1 for an empty line
// (buffer "\n"), 0 at a header, at the end of the text or for a null cursor,
// which then stays where it is. A size below 2 holds no line (returns 0);
// at most 32767 characters are copied, whatever the size.
std::int16_t io_next_line(char* buffer, std::size_t size,
                          const char** cursor);
