// The toolkit front that shows the upgrade dialog. The build links exactly
// one implementation of OpenDialogFront: gui/qt, gui/win32, or the headless
// one in app/ that never has a dialog.
#pragma once

#include <functional>
#include <memory>
#include <string>

class CResultDlg;
class CUpgradeDlg;

class DialogFront {
 public:
  virtual ~DialogFront() = default;

  // Shows `dlg` modally: builds the window of template 102, calls
  // dlg.Attach, then dlg.OnInitDialog, forwards the user's actions to dlg's
  // handlers (Enter to OnOK; Escape and closing the window to OnCancel) and
  // returns the result dlg ended the dialog with (kIdOk or kIdCancel), after
  // dlg.Detach.
  virtual int DoModal(CUpgradeDlg& dlg) = 0;

  // Runs `work` on a thread of its own while a window of template 103 shows
  // that the run works; the window keeps answering the desktop and cannot
  // be closed by the user. Returns once `work` has returned.
  virtual void RunWhileBusy(const std::function<void()>& work) = 0;

  // Shows the result window (template 104) modally: builds it, calls
  // dlg.Attach and dlg.OnInitDialog, forwards its buttons to dlg's handlers
  // (Enter, Escape and closing the window to OnClose) and returns after
  // dlg.Detach once dlg has ended it.
  virtual void ShowResult(CResultDlg& dlg) = 0;
};

// The front of this build, ready to show dialogs; argc and argv are the
// program's own (a toolkit may take its options from them). Returns nullptr,
// with *why saying what is missing, when no dialog can be shown here.
std::unique_ptr<DialogFront> OpenDialogFront(int& argc, char** argv,
                                             std::string* why);
