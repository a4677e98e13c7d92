// The About box (template 100): the program icon and its version.
#pragma once

#include <QDialog>

class AboutBox : public QDialog {
 public:
  explicit AboutBox(QWidget* parent);
};
