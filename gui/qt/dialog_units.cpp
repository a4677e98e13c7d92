#include "gui/qt/dialog_units.h"

#include <QFontMetrics>
#include <QString>

namespace {

// value * numerator / denominator, rounded half away from zero.
int Scale(int value, int numerator, int denominator) {
  long long product = static_cast<long long>(value) * numerator;
  long long half = denominator / 2;
  return static_cast<int>(product >= 0 ? (product + half) / denominator
                                       : (product - half) / denominator);
}

}  // namespace

DialogUnits::DialogUnits(const QFont& font) {
  QFontMetrics metrics(font);
  // The average of the 52 Latin letters, rounded, as dialog templates have
  // always measured a font.
  int letters = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  base_x_ = (letters / 26 + 1) / 2;
  base_y_ = metrics.height();
}

int DialogUnits::X(int x) const { return Scale(x, base_x_, 4); }

int DialogUnits::Y(int y) const { return Scale(y, base_y_, 8); }

QRect DialogUnits::Rect(const DialogItem& item) const {
  return QRect(X(item.x), Y(item.y), X(item.width), Y(item.height));
}
