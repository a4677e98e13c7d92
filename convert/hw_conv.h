// Step 2: [SERIAL] of the old hw_inf.ini into the new one, and the serial
// protocol's character time-out in the new serial.ini.
#pragma once

#include <cstdint>
#include <cstdio>

#include "convert/run_events.h"

// Returns 0 on success, -1 on failure; writes its lines to `log` and tells
// `events` of its warnings and errors.
std::int16_t hw_conv(const char* source, const char* dest, std::FILE* log,
                     RunEvents& events = NoRunEvents());

// Replaces [SERIAL] of `new_file` by that of `old_file` and flushes
// `new_file`. Returns 0 on success (also when the old section is missing),
// -1 on failure.
std::int16_t hw_copyserial(const char* old_file, const char* new_file,
                           std::FILE* log, RunEvents& events = NoRunEvents());
