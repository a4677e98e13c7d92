/*
 * Shows the upgrade dialog's template as a Qt window and ties it to CUpgradeDlg. The constructor
 * connects each button to the logic's handler, attaches the logic and runs its init. The
 * DialogControls calls then read and write edits and check boxes by id. Typed text is held to
 * per-edit limits that LimitEditText sets, and SetEditText resets the accepted baseline. Escape,
 * the close button and the context menu's About item also go to the logic, which ends the window
 * through EndDialog.
 */
#include "gui/qt/upgrade_window.h"

#include <QAction>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>

#include "app/dialog/dialog_template.h"
#include "app/dialog/upgrade_dlg.h"
#include "gui/qt/about_box.h"
#include "gui/qt/program_icon.h"
#include "gui/qt/result_window.h"
#include "gui/qt/template_widgets.h"

namespace {

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text) {
  QByteArray bytes = text.toUtf8();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

}  // namespace

UpgradeWindow::UpgradeWindow(CUpgradeDlg& dlg, FolderPicker& picker,
                             MessageBoxes& boxes)
    : QDialog(nullptr), dlg_(dlg) {
  // A modal frame with caption and close button, no help button; no
  // parent, so the window has its own taskbar entry.
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setWindowIcon(ProgramIcon());
  controls_ = BuildFromTemplate(*this, kUpgradeDialogTemplate);

  auto button = [this](int id) {
    return static_cast<QAbstractButton*>(Control(id));
  };
  auto clicked = &QAbstractButton::clicked;
  connect(button(kIdOk), clicked, this, [this] { dlg_.OnOK(); });
  connect(button(kIdCancel), clicked, this, [this] { dlg_.OnCancel(); });
  connect(button(kIdBrowseOldInit), clicked, this,
          [this] { dlg_.OnBrowseOldInit(); });
  connect(button(kIdBrowseNewInit), clicked, this,
          [this] { dlg_.OnBrowseNewInit(); });
  connect(button(kIdBrowseList), clicked, this,
          [this] { dlg_.OnBrowseList(); });
  connect(button(kIdKeepOldIosys), clicked, this,
          [this] { dlg_.OnKeepOldIosys(); });
  connect(button(kIdBackUpFirst), clicked, this,
          [this] { dlg_.OnBackUpFirst(); });
  connect(button(kIdPreview), clicked, this, [this] { dlg_.OnPreview(); });
  // Only textEdited drives the limit check, because user typing emits it and setText does not.
  for (int id : {kIdOldInitEdit, kIdNewInitEdit, kIdListEdit}) {
    connect(Edit(id), &QLineEdit::textEdited, this,
            [this, id](const QString& text) { KeepWithinLimit(id, text); });
  }

  // Attach comes before OnInitDialog so that the logic's init can fill the edits and check boxes
  // through this window.
  dlg_.Attach(*this, picker, boxes);
  dlg_.OnInitDialog();
  // The first control in tab order starts with the focus.
  Control(kIdOk)->setFocus();
}

UpgradeWindow::~UpgradeWindow() { dlg_.Detach(); }

QLineEdit* UpgradeWindow::Edit(int id) const {
  return static_cast<QLineEdit*>(Control(id));
}

std::string UpgradeWindow::GetEditText(int id) {
  return ToUtf8(Edit(id)->text());
}

void UpgradeWindow::SetEditText(int id, const std::string& text) {
  QString shown = FromUtf8(text);
  // Recording the program's text as accepted means a text set over the limit stays until the user
  // tries to lengthen it.
  limits_[id].accepted = shown;
  Edit(id)->setText(shown);
}

void UpgradeWindow::LimitEditText(int id, int max_chars) {
  EditLimit& limit = limits_[id];
  limit.max_chars = max_chars;
  // limits_[id] creates the entry on first use. The current text becomes the baseline that later
  // typing is compared with.
  limit.accepted = Edit(id)->text();
}

void UpgradeWindow::KeepWithinLimit(int id, const QString& text) {
  EditLimit& limit = limits_[id];
  // Lengths are counted with CharCount on the UTF-8 form, not in QString units.
  std::size_t chars = CharCount(ToUtf8(text));
  // A change is undone only when a limit is set and the new text is both over the limit and longer
  // than the accepted text. Example: with a limit of 128 and an accepted text of 130 characters,
  // typing one more gives 131, which is undone. Deleting one gives 129, which passes.
  if (limit.max_chars >= 0 &&
      chars > static_cast<std::size_t>(limit.max_chars) &&
      chars > CharCount(ToUtf8(limit.accepted))) {
    QLineEdit* edit = Edit(id);
    // The cursor steps back by the number of QString units the change added. Typing one character
    // into a 130-unit text leaves the cursor at 131, and it goes back to 130. A negative result is
    // clamped to 0.
    int cursor = edit->cursorPosition() -
                 static_cast<int>(text.size() - limit.accepted.size());
    edit->setText(limit.accepted);
    edit->setCursorPosition(cursor < 0 ? 0 : cursor);
    return;
  }
  // Any change that passes, shortening ones included, becomes the new baseline.
  limit.accepted = text;
}

int UpgradeWindow::GetCheck(int id) {
  // Check states are reported as 1 or 0, and SetCheck treats any nonzero state as checked.
  return static_cast<QCheckBox*>(Control(id))->isChecked() ? 1 : 0;
}

void UpgradeWindow::SetCheck(int id, int state) {
  static_cast<QCheckBox*>(Control(id))->setChecked(state != 0);
}

void UpgradeWindow::FocusControl(int id) {
  Control(id)->setFocus();
  // An edit gets its whole text selected, so the next keystroke replaces it.
  if (auto* edit = qobject_cast<QLineEdit*>(Control(id))) edit->selectAll();
}

void UpgradeWindow::EndDialog(int result) { done(result); }

void UpgradeWindow::ShowAbout() {
  AboutBox about(this);
  about.exec();
}

int UpgradeWindow::ShowPreview(const std::string& text) {
  PreviewWindow preview(text, this);
  // Any result other than kIdOk, including an unexpected one, is mapped to kIdCancel.
  return preview.exec() == kIdOk ? kIdOk : kIdCancel;
}

int UpgradeWindow::AskWrongDirection(const std::string& text) {
  QuestionWindow question(text, this);
  return question.exec() == kIdOk ? kIdOk : kIdCancel;
}

// Escape and the close button call OnCancel; the window stays open until the logic calls
// EndDialog.
void UpgradeWindow::reject() { dlg_.OnCancel(); }

void UpgradeWindow::contextMenuEvent(QContextMenuEvent* event) {
  // A desktop on which a program cannot add to the window's own menu: the
  // About item stands here instead.
  QMenu menu(this);
  QAction* about = menu.addAction(QString::fromUtf8(kAboutMenuText));
  if (menu.exec(event->globalPos()) == about) {
    // The About choice is handed to the logic as a system command. A dismissed menu returns null,
    // and nothing happens.
    dlg_.OnSysCommand(kIdmAboutBox);
  }
}
