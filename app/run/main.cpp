// inilifter: carries the site's settings of an old installation's init folder
// into the new installation's one. See --help.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/run/batch_program.h"
#include "app/run/command_tail.h"
#include "app/dialog/dialog_front.h"
#include "app/run/log_path_resolver.h"
#include "app/run/program_options.h"
#include "app/run/program_run.h"
#include "app/run/upgrade_app.h"
#include "app/run/usage.h"
#include "convert/version.h"
#include "platform/file_system.h"
#include "platform/process.h"
#include "platform/say.h"

namespace {

constexpr const char* kAppName = "inilifter";

}  // namespace

int main(int argc, char* argv[]) {
  platform::UseParentConsole();
  ProgramOptions options;
  std::string error;
  if (!ParseProgramOptions(argc, argv, &options, &error)) {
    platform::Say(error + " (see inilifter --help)");
    return -1;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::printf("%s\n", kProgramVersion);
    return 0;
  }
  if (options.undo) return RunUndo(options.undo_installation);
  if (!options.batch.empty() || !options.prepare.empty()) {
    return RunBatchProgram(options, platform::RunningExecutablePath());
  }
  if (!options.log_folder.empty()) {
    // Created when missing; a preview writes no run log and creates none.
    platform::FileSystem& fs = platform::Fs();
    if (!options.preview &&
        fs.GetAttributes(options.log_folder) == platform::kInvalidAttributes &&
        !fs.CreateFolder(options.log_folder).ok()) {
      platform::Say("cannot create the log folder " + options.log_folder +
                    ": nothing was run");
      return -1;
    }
    SetLogFolder(options.log_folder);
  }
  // Where the system hands over the whole command line, a tail without
  // options before it is cut from that line as it stands; after options it
  // is the remaining words joined.
  std::optional<std::string> line = platform::SystemCommandLine();
  bool options_first = argc > 1 && argv[1] != nullptr && argv[1][0] == '-';
  if (line && !options_first) options.tail = TailOfCommandLine(*line);
  if (!options.tail.empty()) {
    return RunProgram(options, kAppName, platform::RunningExecutablePath());
  }
  // Without a tail the dialog is the program: where it cannot be shown,
  // nothing runs.
  std::string why;
  std::unique_ptr<DialogFront> front = OpenDialogFront(argc, argv, &why);
  if (!front) {
    ReportNoDialog(why);
    return -1;
  }
  CUpgradeApp app(kAppName, options.tail, platform::RunningExecutablePath(),
                  front.get());
  app.InitInstance();
  return app.ExitInstance();
}
