/*
 * Builds the About dialog from its template, gives it the program icon and a close button, and
 * accepts it when OK is clicked.
 */
#include "gui/qt/about_box.h"

#include <QPushButton>

#include "gui/qt/program_icon.h"
#include "gui/qt/template_widgets.h"

AboutBox::AboutBox(QWidget* parent) : QDialog(parent) {
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint);
  setWindowIcon(ProgramIcon());
  std::map<int, QWidget*> controls =
      BuildFromTemplate(*this, kAboutDialogTemplate);
  // The template must map kIdOk to a QPushButton; at() throws std::out_of_range if that id is
  // absent.
  auto* ok = static_cast<QPushButton*>(controls.at(kIdOk));
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}
