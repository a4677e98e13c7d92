#include "app/progress/named_paths.h"

// Defined in one place, in this order: they are constructed in it before
// main() creates the application object, and destroyed in reverse.
std::string g_strReporterFile;
std::string g_strProgressIni = "INIT\\PROGRESS.INI";
std::string g_strProgressList = "PROGRESS.UPG";
std::string g_strLogFile = "INILIFTER.LOG";
std::string g_strDefaultOldInst = "C:\\ZTC_OLDINST";
std::string g_strDefaultNewInst = "C:\\ZTC\\ROBOTER";
std::string g_strDefaultListDir = "C:\\ZTC\\CONVERT";
