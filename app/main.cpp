// inilifter: carries the site's settings of an old installation's init folder
// into the new installation's one. See --help.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/command_tail.h"
#include "app/dialog_front.h"
#include "app/upgrade_app.h"
#include "app/usage.h"
#include "platform/process.h"

namespace {

constexpr const char* kVersion = "2.0.0.19";
constexpr const char* kAppName = "inilifter";

}  // namespace

int main(int argc, char* argv[]) {
  platform::UseParentConsole();
  // Where the system hands over the whole command line, the tail is cut
  // from it; elsewhere the arguments are joined into one.
  std::optional<std::string> line = platform::SystemCommandLine();
  std::string tail =
      line ? TailOfCommandLine(*line) : JoinCommandTail(argc, argv);
  // A console may leave a blank after an option ("inilifter --help >x").
  const std::string option = TrimWhiteSpace(tail);
  if (option == "-h" || option == "--help") {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (option == "--version") {
    std::printf("%s\n", kVersion);
    return 0;
  }
  // Without a tail the dialog is the program: where it cannot be shown,
  // nothing runs.
  std::unique_ptr<DialogFront> front;
  if (tail.empty()) {
    std::string why;
    front = OpenDialogFront(argc, argv, &why);
    if (!front) {
      ReportNoDialog(why);
      return -1;
    }
  }
  CUpgradeApp app(kAppName, tail, platform::RunningExecutablePath(),
                  front.get());
  app.InitInstance();
  return app.ExitInstance();
}
