// The named path texts of the program, created before the application object.
#pragma once

#include <string>

// File that a reporter created later writes to; set in command-line mode only.
extern std::string g_strReporterFile;
// The progress file, relative to an installation folder.
extern std::string g_strProgressIni;
// Name of the key-list file naming the progress settings to carry over.
extern std::string g_strProgressList;
// Name of the run-log file; its full path in the log folder after start-up.
extern std::string g_strLogFile;
// Dialog defaults for the old and the new installation folder.
extern std::string g_strDefaultOldInst;
extern std::string g_strDefaultNewInst;
// Dialog default for the key-list folder; the command line's fallback folder.
extern std::string g_strDefaultListDir;
