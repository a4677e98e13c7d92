/*
 * Turns a DialogTemplate into Qt widgets. Each item becomes the widget its kind calls for, placed
 * in pixels by DialogUnits measured from the template's font. Tab order follows item order among
 * the widgets that take tab focus. The returned map lets windows reach their controls by id.
 */
#include "gui/qt/template_widgets.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>

#include "gui/qt/dialog_units.h"
#include "gui/qt/program_icon.h"

namespace {

QWidget* MakeWidget(const DialogItem& item, QDialog& dialog) {
  QString text = QString::fromUtf8(item.text);
  switch (item.kind) {
    case ControlKind::kDefaultButton:
    case ControlKind::kButton: {
      auto* button = new QPushButton(text, &dialog);
      // Default and plain buttons share this code; only the default flag differs.
      button->setDefault(item.kind == ControlKind::kDefaultButton);
      return button;
    }
    case ControlKind::kEdit:
      return new QLineEdit(text, &dialog);
    case ControlKind::kCheckBox:
      return new QCheckBox(text, &dialog);
    case ControlKind::kText:
    case ControlKind::kTextLine: {
      auto* label = new QLabel(text, &dialog);
      // kText wraps its words, while kTextLine stays on one line.
      label->setWordWrap(item.kind == ControlKind::kText);
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return label;
    }
    case ControlKind::kTextView: {
      auto* view = new QPlainTextEdit(text, &dialog);
      view->setReadOnly(true);
      view->setLineWrapMode(QPlainTextEdit::NoWrap);
      return view;
    }
    case ControlKind::kIcon: {
      auto* label = new QLabel(&dialog);
      label->setPixmap(ProgramIcon().pixmap(32, 32));
      label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return label;
    }
  }
  // Reached only for a kind that no case returns for; the empty widget still gets its place and
  // geometry.
  return new QWidget(&dialog);
}

}  // namespace

QFont TemplateFont(const DialogTemplate& tpl) {
  // The template's face where the desktop has it, else its sans serif.
  QFont font(QString::fromUtf8(tpl.font_name), tpl.font_points);
  // The style hint picks a sans serif when the desktop lacks the named face.
  font.setStyleHint(QFont::SansSerif);
  return font;
}

std::map<int, QWidget*> BuildFromTemplate(QDialog& dialog,
                                          const DialogTemplate& tpl) {
  dialog.setWindowTitle(QString::fromUtf8(tpl.caption));
  dialog.setFont(TemplateFont(tpl));
  // The units are measured from dialog.font() after setFont, so the size and the places follow the
  // font as actually resolved.
  DialogUnits units(dialog.font());
  dialog.setFixedSize(units.X(tpl.width), units.Y(tpl.height));

  std::map<int, QWidget*> by_id;
  QWidget* previous = nullptr;
  for (const DialogItem& item : tpl.items) {
    QWidget* widget = MakeWidget(item, dialog);
    widget->setGeometry(units.Rect(item));
    // kIdStatic items are placed but left out of the map, so several static items can share that
    // id.
    if (item.id != kIdStatic) by_id[item.id] = widget;
    // Widgets without tab focus, such as labels, are skipped, so the chain links only focusable
    // controls in template order.
    if (widget->focusPolicy() & Qt::TabFocus) {
      if (previous != nullptr) QWidget::setTabOrder(previous, widget);
      previous = widget;
    }
  }
  return by_id;
}
