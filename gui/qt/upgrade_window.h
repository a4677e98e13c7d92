// The upgrade dialog's window (template 102) on Qt: draws the controls,
// forwards the user's actions to CUpgradeDlg and implements its controls'
// seam.
#pragma once

#include <QDialog>
#include <QString>
#include <map>

#include "app/dialog/dialog_seams.h"

class CUpgradeDlg;
class QCheckBox;
class QContextMenuEvent;
class QLineEdit;

class UpgradeWindow : public QDialog, public DialogControls {
 public:
  // Builds the window, attaches `dlg` to it with `picker` and `boxes`, and
  // runs dlg.OnInitDialog. Run it with exec(), which returns the result
  // dlg ended it with.
  UpgradeWindow(CUpgradeDlg& dlg, FolderPicker& picker, MessageBoxes& boxes);
  // Detaches `dlg`.
  ~UpgradeWindow() override;

  // Control `id` of the template.
  QWidget* Control(int id) const { return controls_.at(id); }

  std::string GetEditText(int id) override;
  void SetEditText(int id, const std::string& text) override;
  void LimitEditText(int id, int max_chars) override;
  int GetCheck(int id) override;
  void SetCheck(int id, int state) override;
  void FocusControl(int id) override;
  void EndDialog(int result) override;
  void ShowAbout() override;
  int ShowPreview(const std::string& text) override;
  int AskWrongDirection(const std::string& text) override;

  // Escape and the window's close button cancel through the dialog's logic.
  void reject() override;

 protected:
  // Right click: the menu with the About item.
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // What typing into one edit may do.
  struct EditLimit {
    int max_chars = -1;  // no limit
    QString accepted;    // the text before the user's latest change
  };

  QLineEdit* Edit(int id) const;
  // Undoes a change the user typed that makes the text longer than its
  // limit; a longer text set by the program stays and may be shortened.
  void KeepWithinLimit(int id, const QString& text);

  CUpgradeDlg& dlg_;
  std::map<int, QWidget*> controls_;
  std::map<int, EditLimit> limits_;
};
