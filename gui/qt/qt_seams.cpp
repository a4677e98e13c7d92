/*
 * Implements the Qt folder picker and warning box. Each is modal to the owner that SetOwner gave
 * it, and has no owner while none is set.
 */
#include "gui/qt/qt_seams.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QString>

bool QtFolderPicker::PickFolder(const std::string& title, std::string* path) {
  // No folder preselected: the picker starts where it always starts.
  QString folder = QFileDialog::getExistingDirectory(
      owner_, QString::fromUtf8(title.c_str()), QString(),
      QFileDialog::ShowDirsOnly);
  // A cancelled picker returns an empty name, so `path` is left untouched and false is returned.
  if (folder.isEmpty()) return false;
  // The chosen folder is handed back with native separators, as UTF-8 bytes.
  QByteArray bytes = QDir::toNativeSeparators(folder).toUtf8();
  path->assign(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  return true;
}

void QtMessageBoxes::ShowWarning(const std::string& text) {
  QMessageBox box(QMessageBox::Warning, QStringLiteral("inilifter"),
                  QString::fromUtf8(text.c_str()), QMessageBox::Ok, owner_);
  box.exec();
}
