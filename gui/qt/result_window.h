// The windows around a run the dialog started, on Qt: the busy window while
// it works (template 103), the result window after it (template 104,
// forwarding its buttons to CResultDlg) and the text window that shows the
// change report (template 105).
#pragma once

#include <QDialog>
#include <functional>
#include <map>
#include <string>

#include "app/dialog/dialog_seams.h"

class CResultDlg;

// Runs `work` on a thread of its own while the busy window stands; the
// event loop turns meanwhile. Returns once `work` has returned.
void RunWithBusyWindow(const std::function<void()>& work);

// A long text to read, and Close.
class TextWindow : public QDialog {
 public:
  TextWindow(const std::string& caption, const std::string& text,
             QWidget* parent);
};

// What a preview found: Run ends it with kIdOk, Back (the default button),
// Escape and closing it with kIdCancel.
class PreviewWindow : public QDialog {
 public:
  PreviewWindow(const std::string& text, QWidget* parent);
  void reject() override;
};

// The folders look swapped: Run anyway ends it with kIdOk; Go back (the
// default button), Escape and closing it with kIdCancel.
class QuestionWindow : public QDialog {
 public:
  QuestionWindow(const std::string& text, QWidget* parent);
  void reject() override;
};

class ResultWindow : public QDialog, public ResultControls {
 public:
  // Builds the window, attaches `dlg` with `boxes` and runs
  // dlg.OnInitDialog. Run it with exec().
  ResultWindow(CResultDlg& dlg, MessageBoxes& boxes);
  // Detaches `dlg`.
  ~ResultWindow() override;

  QWidget* Control(int id) const { return controls_.at(id); }

  void SetCaption(const std::string& caption) override;
  void SetText(int id, const std::string& text) override;
  void EnableControl(int id, bool enabled) override;
  void ShowText(const std::string& caption, const std::string& text) override;
  bool OpenFile(const std::string& path) override;
  void EndDialog(int result) override;

  // Escape and the window's close button close through the logic.
  void reject() override;

 private:
  CResultDlg& dlg_;
  std::map<int, QWidget*> controls_;
};
