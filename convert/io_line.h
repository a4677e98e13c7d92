// One line of an old io_inf.ini driver section, converted into the text that
// replaces it in the new iosys.ini section.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "convert/run_events.h"

// The 1-based position of the first `c` in `text`, scanning up to the first
// line feed or the terminator; 0 when `c` does not occur before that point.
// Positions past 32767 do not fit the result: the scan ends there (0).
std::int16_t char_pos(const char* text, char c);

// Digits a number of a port entry may have; a longer run is a wrong entry.
inline constexpr std::size_t kMaxNumberDigits = 7;

// Sets the run log that io_conv_line writes its warnings to, and who hears
// of each wrong entry it writes there; a null log writes and tells none.
void io_set_log(std::FILE* log, RunEvents& events = NoRunEvents());

// Converts `line` (a line as io_next_line hands it out: "\n" for a blank
// line) of old section `section` into `out`, which is set completely: empty,
// or a replacement text ending in "\r\n". A wrong entry is reported in the
// run log and replaced by its trailing text. Returns 0; -1 would mean the
// line could not be dealt with, which no line causes.
std::int16_t io_conv_line(const char* line, const char* section,
                          std::string* out);

// The same, appending the replacement text to *out (the section being
// built) instead of setting it.
std::int16_t io_conv_line_append(const char* line, const char* section,
                                 std::string* out);
