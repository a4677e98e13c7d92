// The desktop's folder picker and message boxes on Qt.
#pragma once

#include <QWidget>

#include "app/dialog/dialog_seams.h"

// A picker of folders only, modal to its owner.
class QtFolderPicker : public FolderPicker {
 public:
  void SetOwner(QWidget* owner) { owner_ = owner; }
  bool PickFolder(const std::string& title, std::string* path) override;

 private:
  QWidget* owner_ = nullptr;
};

// Warning boxes with an OK button, modal to their owner and captioned with
// the program's name.
class QtMessageBoxes : public MessageBoxes {
 public:
  void SetOwner(QWidget* owner) { owner_ = owner; }
  void ShowWarning(const std::string& text) override;

 private:
  QWidget* owner_ = nullptr;
};
