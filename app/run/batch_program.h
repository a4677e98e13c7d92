// The program as --batch and --prepare ask: many unattended runs, each in a
// child process of this same program.
#pragma once

#include <string>

#include "app/run/program_options.h"

// Runs the batch `options` ask for and returns the exit code.
// `program_path` is the running executable's host path.
int RunBatchProgram(const ProgramOptions& options,
                    const std::string& program_path);
