// Step 3: the port assignments of the old io_inf.ini, converted, as driver
// sections of the new iosys.ini.
#pragma once

#include <cstdint>
#include <cstdio>

#include "convert/run_events.h"

// Returns 0 on success or when the old io_inf.ini does not exist, -1 when
// the pass failed. `option` is unused. Writes its lines to `log` and tells
// `events` of its warnings, wrong entries and errors.
std::int16_t io_conv(const char* source, const char* dest, int option,
                     std::FILE* log, RunEvents& events = NoRunEvents());

// One conversion pass from `old_file` (io_inf.ini) into `new_file`
// (iosys.ini). Returns 0 or -1. REQUIRES: called inside io_conv.
std::int16_t io_conv_file(const char* old_file, const char* new_file);

// Lists the drivers named in [DRIVERS] of the new file and deletes its
// [END SECTION]. Returns 0 or -1. REQUIRES: called inside io_conv_file.
std::int16_t io_select_drivers();

// Converts and writes every listed driver section, reading the old sections
// from the normalised text. Returns 0 or -1. REQUIRES: after
// io_select_drivers.
std::int16_t io_conv_sections(const char* text);
