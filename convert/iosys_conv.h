// Step 4: the remaining sections of the old iosys.ini into the new one,
// with [END SECTION] kept last.
#pragma once

#include <cstdint>
#include <cstdio>

#include "convert/run_events.h"

// Returns 0 on success (also when the old iosys.ini is missing or has no
// sections; the new file is then untouched), -1 on failure. Writes its lines
// to `log` and tells `events` of its errors.
std::int16_t iosys_conv(const char* source, const char* dest, std::FILE* log,
                        RunEvents& events = NoRunEvents());

// Reads the old file's section names for iosys_copysections. Returns 0, or
// -1 when there are none. REQUIRES: called inside iosys_conv.
std::int16_t iosys_readnames(const char* old_file);

// Removes [END SECTION] from `new_file` and carries every old section that
// is not kept. Returns 0, or -1 when the step cannot go on.
std::int16_t iosys_copysections(const char* old_file, const char* new_file);
