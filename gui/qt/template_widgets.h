// Widgets of a dialog template, placed in dialog units of the dialog's font.
#pragma once

#include <QDialog>
#include <QWidget>
#include <map>

#include "app/dialog/dialog_template.h"

// Gives `dialog` the template's caption, font and fixed size, and creates
// one widget per item at its place, in template order (which sets the tab
// order). Returns the widgets of the items that have an id, by id.
std::map<int, QWidget*> BuildFromTemplate(QDialog& dialog,
                                          const DialogTemplate& tpl);

// The template's font, as this desktop has it.
QFont TemplateFont(const DialogTemplate& tpl);
