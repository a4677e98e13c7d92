/*
 * Paints the program icon with QPainter from the shared drawing description. The folders come
 * first, each drawn as a tab and a body outlined in kOutline. The arrow's bars and head follow in
 * kArrow, with no pen. Each pixmap is scaled from the 32-unit drawing space, so one drawing serves
 * both sizes that ProgramIcon adds.
 */
#include "gui/qt/program_icon.h"

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>

#include "gui/program_icon_drawing.h"

namespace {

using namespace program_icon;

QColor ToQColor(const Colour& colour) {
  return QColor(colour.red, colour.green, colour.blue);
}

void DrawFolder(QPainter& painter, const Folder& folder) {
  painter.setPen(ToQColor(kOutline));
  painter.setBrush(ToQColor(folder.fill));
  // The tab is half the folder's width and 3 units high, and the body starts 3 units lower. Widths
  // and heights take one off because a rectangle drawn with a one-pixel pen covers one pixel more
  // than its size.
  painter.drawRect(folder.left, folder.top, folder.width / 2 - 1, 3);
  painter.drawRect(folder.left, folder.top + 3, folder.width - 1,
                   folder.height - 4);
}

void Draw(QPainter& painter) {
  for (const Folder& folder : kFolders) DrawFolder(painter, folder);
  painter.setPen(Qt::NoPen);
  painter.setBrush(ToQColor(kArrow));
  for (const Bar& bar : kArrowBars) {
    painter.drawRect(bar.x, bar.y, bar.width, bar.height);
  }
  QPolygon head;
  for (const Point& point : kArrowHead) head << QPoint(point.x, point.y);
  painter.drawPolygon(head);
}

QPixmap Render(int size) {
  QPixmap pixmap(size, size);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  // For size 16 the factor is 0.5, so a folder 32 units wide is drawn 16 pixels wide.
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
