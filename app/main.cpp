// inilifter: carries the site's settings of an old installation's init folder
// into the new installation's one. See --help.
#include <cstdio>
#include <optional>
#include <string>

#include "app/command_tail.h"
#include "app/upgrade_app.h"
#include "platform/process.h"

namespace {

constexpr const char* kVersion = "2.0.0.19";
constexpr const char* kAppName = "inilifter";

constexpr const char* kUsage =
    "usage: inilifter \"OLD-INSTALLATION | NEW-INSTALLATION [| V1]\"\n"
    "       inilifter --help | --version\n"
    "\n"
    "Runs unattended: carries the progress settings that PROGRESS.UPG lists\n"
    "from OLD-INSTALLATION\\INIT\\PROGRESS.INI into the new one, then "
    "converts\n"
    "OLD-INSTALLATION\\INIT into NEW-INSTALLATION\\INIT. V1 keeps the old\n"
#ifdef _WIN32
    "iosys.ini. The tail may also be given in parts, with the | quoted:\n"
    "inilifter C:\\ZTC_OLDINST \"|\" C:\\ZTC\\ROBOTER\n"
    "\n"
    "PROGRESS.UPG is looked up beside the executable, else in\n"
    "C:\\ZTC\\CONVERT. The run log inilifter.log is written into the Log\n"
    "folder of the installation folder that the registry value\n"
    "HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarkwerk\\Version\\InstallationDir "
    "names,\n"
    "else its Roboter\\Log folder, else C:\\. Exit code 0 on success, -1 on\n"
    "failure.\n";
#else
    "iosys.ini. The arguments are joined by single blanks, so the tail may\n"
    "also be given unquoted: inilifter C:\\ZTC_OLDINST '|' C:\\ZTC\\ROBOTER\n"
    "\n"
    "Folders are Windows-style paths. PROGRESS.UPG is looked up beside the\n"
    "executable, else in C:\\ZTC\\CONVERT. The run log inilifter.log is\n"
    "written into the installation's Log folder, else its Roboter\\Log\n"
    "folder, else C:\\. Exit status 0 on success, 255 (-1) on failure.\n"
    "\n"
    "Environment:\n"
    "  INILIFTER_DRIVE_<L>  host folder standing for drive <L>: (default\n"
    "                       ${XDG_DATA_HOME:-$HOME/.local/share}/inilifter/"
    "drive_<l>)\n"
    "  INILIFTER_REGISTRY   registry file: the installation folder is the\n"
    "                       value InstallationDir in section\n"
    "                       [HKEY_LOCAL_MACHINE\\SOFTWARE\\Tarkwerk\\Version]\n"
    "                       (default ${XDG_CONFIG_HOME:-$HOME/.config}/"
    "inilifter/registry.ini)\n";
#endif

}  // namespace

int main(int argc, char* argv[]) {
  platform::UseParentConsole();
  // Where the system hands over the whole command line, the tail is cut
  // from it; elsewhere the arguments are joined into one.
  std::optional<std::string> line = platform::SystemCommandLine();
  std::string tail =
      line ? TailOfCommandLine(*line) : JoinCommandTail(argc, argv);
  if (tail == "-h" || tail == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (tail == "--version") {
    std::printf("%s\n", kVersion);
    return 0;
  }
  CUpgradeApp app(kAppName, tail, platform::RunningExecutablePath());
  app.InitInstance();
  return app.ExitInstance();
}
