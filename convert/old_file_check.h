// The profile calls read a file they cannot open as an empty one, as the
// system's calls do; a step reading an old file must not take an unreadable
// one (held by another program, no permission) for a missing one.
#pragma once

#include <cstdio>
#include <string>

#include "convert/run_events.h"

// True when `file` exists but cannot be read: the error "<tag>: ERROR:
// cannot read <file>: <cause>" is then in the run log and on standard
// error, and the step fails. False when the file reads or is absent.
bool old_file_unreadable(std::FILE* log, RunEvents& events, const char* tag,
                         const std::string& file);

// After a profile write or flush of `file` failed, which the run log tells
// in the system's words without a cause: says the cause on standard error,
// "<tag>: cannot write <file>: <cause>".
void say_write_cause(const char* tag, const std::string& file);
