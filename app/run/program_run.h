// The program as its options ask: a plain run, a preview, a run with backup
// and change report, or an undo; each ends with a short summary on standard
// error. Standard output stays the conversion's own.
#pragma once

#include <string>

#include "app/run/program_options.h"

// Runs the conversion of the (non-empty) command tail as `options` ask and
// returns the exit code. `program_path` is the running executable's path.
int RunProgram(const ProgramOptions& options, const std::string& app_name,
               const std::string& program_path);

// Puts the newest backup of the installation's INIT folder back. Returns the
// exit code.
int RunUndo(const std::string& installation);
