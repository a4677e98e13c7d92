// Dialog units of a font, as the dialog templates measure their controls.
#pragma once

#include <QFont>
#include <QRect>

#include "app/dialog/dialog_template.h"

class DialogUnits {
 public:
  // Measures `font`: the average width of its Latin letters and its height.
  explicit DialogUnits(const QFont& font);

  // Pixels of `x` horizontal units (average character width / 4 each) and
  // of `y` vertical units (character height / 8 each), rounded.
  int X(int x) const;
  int Y(int y) const;
  // Where `item` lies in its dialog's client area, in pixels.
  QRect Rect(const DialogItem& item) const;

 private:
  int base_x_;
  int base_y_;
};
