// Step 1: copies the old init folder over the new one, except the files
// whose new versions must stay.
#pragma once

#include <cstdio>
#include <string>

#include "convert/run_events.h"

// Walks `source` (old init path) and copies every file at every depth into
// `dest` (new init path), leaving out the exclusion list; with v1 == 1,
// iosys.ini is copied too. Writes its lines to `log` and tells `events` of
// each file copied, warning and error as its line is written. Returns 1 when
// the walk ran without a failure, 0 when a failure was logged.
int copyoldfiles(const char* source, const char* dest, std::FILE* log,
                 unsigned char v1, RunEvents& events = NoRunEvents());

// Walks one folder and, depth first, its subfolders. Returns 1 or 0 as
// copyoldfiles. REQUIRES: called inside copyoldfiles (uses its log and
// events).
int copyolddir(const std::string& source, const std::string& dest,
               unsigned char v1);
