#include "gui/qt/program_icon.h"

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>

namespace {

// Colours of the 16-colour palette the icon keeps to.
const QColor kOutline(0x00, 0x00, 0x00);
const QColor kOldFolder(0x80, 0x80, 0x00);
const QColor kNewFolder(0xFF, 0xFF, 0x00);
const QColor kArrow(0x00, 0x00, 0xFF);

// A folder with its tab, outlined; `left`, `top` is the tab's corner.
void DrawFolder(QPainter& painter, int left, int top, int width, int height,
                const QColor& fill) {
  painter.setPen(kOutline);
  painter.setBrush(fill);
  painter.drawRect(left, top, width / 2 - 1, 3);
  painter.drawRect(left, top + 3, width - 1, height - 4);
}

// The drawing on a 32 x 32 grid: the old folder at the top left, the new
// one at the bottom right, and an arrow from the old into the new.
void Draw(QPainter& painter) {
  DrawFolder(painter, 1, 2, 16, 13, kOldFolder);
  DrawFolder(painter, 14, 15, 17, 15, kNewFolder);
  painter.setPen(Qt::NoPen);
  painter.setBrush(kArrow);
  painter.drawRect(5, 15, 3, 8);  // down from the old folder
  painter.drawRect(5, 20, 5, 3);  // then right
  painter.drawPolygon(QPolygon({QPoint(9, 17), QPoint(13, 21),
                                QPoint(9, 25)}));  // into the new one
}

QPixmap Render(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.scale(size / 32.0, size / 32.0);
  Draw(painter);
  return pixmap;
}

}  // namespace

QIcon ProgramIcon() {
  QIcon icon;
  icon.addPixmap(Render(32));
  icon.addPixmap(Render(16));
  return icon;
}
