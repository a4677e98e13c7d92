// Where --report may not write: over a file the run itself reads or writes.
#pragma once

#include <string>
#include <vector>

// Why the report `report` (a path text, not "-") would land on a file of
// the run described by the command text `command_text` (inside the old or
// the new init folder, the run log `run_log`, or one of the key lists
// `key_lists`), or empty when it would not. Paths are compared as they
// really lie (links followed, case not told apart), as the run reaches them.
std::string ReportPlaceRefusal(const std::string& report,
                               const std::string& command_text,
                               const std::string& run_log,
                               const std::vector<std::string>& key_lists);
