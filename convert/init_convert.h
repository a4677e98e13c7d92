// One conversion run: init_convert and the four steps it calls.
#pragma once

#include "convert/copy_old_files.h"
#include "convert/hw_conv.h"
#include "convert/io_conv.h"
#include "convert/iosys_conv.h"
#include "convert/run_events.h"

// Runs one conversion. argv[1..argc-1] are joined into the command string
// "SOURCE-PATH | DEST-PATH [| OPTION]"; argv[0] is never read. Writes the run
// log to `log_path` (a path text) and tells `events` of each file copied,
// warning, wrong entry and error as the log shows it. Returns 0 when every
// step succeeded, -1 otherwise (also when the log cannot be opened or the
// parameters are bad).
int init_convert(int argc, char* argv[], const char* log_path,
                 RunEvents& events = NoRunEvents());

// Whether the I/O system steps may start alongside the copy (the default):
// their results stand only where the copy changed nothing they read. Tests
// run both ways and compare.
void set_io_steps_ahead(bool allowed);
