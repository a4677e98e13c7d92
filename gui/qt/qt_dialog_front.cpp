// The dialog front of the Qt build, in the module the program loads when it
// shows the dialog.
#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/dialog/dialog_front.h"
#include "app/run/usage.h"
#include "gui/qt/program_icon.h"
#include "gui/qt/qt_front_module.h"
#include "gui/qt/qt_seams.h"
#include "gui/qt/result_window.h"
#include "gui/qt/upgrade_window.h"

namespace {

// While the toolkit starts: a start that fails ends the program with our
// own line instead of the toolkit's abort; its warnings say nothing more.
void StartupMessages(QtMsgType type, const QMessageLogContext& /*context*/,
                     const QString& /*message*/) {
  if (type != QtFatalMsg) return;
  const char* display = std::getenv("DISPLAY");
  ReportNoDialog(std::string("the desktop cannot be reached (display \"") +
                 (display != nullptr ? display : "") + "\")");
  std::fflush(stderr);
  std::_Exit(255);
}

class QtDialogFront : public DialogFront {
 public:
  QtDialogFront(int& argc, char** argv) : application_(argc, argv) {
    QApplication::setApplicationName(QStringLiteral("inilifter"));
    QApplication::setWindowIcon(ProgramIcon());
  }

  int DoModal(CUpgradeDlg& dlg) override {
    QtFolderPicker picker;
    QtMessageBoxes boxes;
    UpgradeWindow window(dlg, picker, boxes);
    picker.SetOwner(&window);
    boxes.SetOwner(&window);
    return window.exec();
  }

  void RunWhileBusy(const std::function<void()>& work) override {
    RunWithBusyWindow(work);
  }

  void ShowResult(CResultDlg& dlg) override {
    QtMessageBoxes boxes;
    ResultWindow window(dlg, boxes);
    boxes.SetOwner(&window);
    window.exec();
  }

 private:
  QApplication application_;
};

}  // namespace

extern "C" __attribute__((visibility("default"))) DialogFront*
InilifterOpenQtFront(int& argc, char** argv) {
  QtMessageHandler previous = qInstallMessageHandler(StartupMessages);
  auto* front = new QtDialogFront(argc, argv);
  qInstallMessageHandler(previous);
  return front;
}
