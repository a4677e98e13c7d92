// OpenDialogFront of the Qt build: loads the Qt front from its module, in a
// folder fixed relative to the program's when the build was configured, so
// that only a run that shows the dialog loads Qt.
#include <cstdlib>
#include <memory>
#include <string>

#include "app/dialog/dialog_front.h"
#include "gui/qt/qt_front_module.h"
#include "platform/loadable_module.h"
#include "platform/process.h"

namespace {

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// The folder of the running program, with its closing "/"; empty when the
// host cannot tell it.
std::string ProgramFolder() {
  std::string exe = platform::RunningExecutablePath();
  return exe.substr(0, exe.rfind('/') + 1);
}

}  // namespace

std::unique_ptr<DialogFront> OpenDialogFront(int& argc, char** argv,
                                             std::string* why) {
  // A platform named outright (offscreen, for instance) needs no display.
  if (!IsSet("QT_QPA_PLATFORM") && !IsSet("DISPLAY") &&
      !IsSet("WAYLAND_DISPLAY")) {
    *why = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return nullptr;
  }
  std::string folder = ProgramFolder();
  if (folder.empty()) {
    *why = "the program's folder, which holds the dialog's module, is unknown";
    return nullptr;
  }
  std::string module_folder = INILIFTER_QT_FRONT_DIR;
  if (!module_folder.empty()) module_folder += '/';
  std::string path = folder + module_folder + kQtFrontModuleFile;
  std::string error;
  void* entry = platform::LoadModuleEntry(path, kQtFrontEntry, &error);
  if (entry == nullptr) {
    *why = "its module cannot be loaded (" + error + ")";
    return nullptr;
  }
  auto* open = reinterpret_cast<OpenQtFrontFunction*>(entry);
  return std::unique_ptr<DialogFront>(open(argc, argv));
}
