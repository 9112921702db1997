// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog/dialog_icon.h"

#include <QColor>
#include <QPainter>
#include <QPixmap>
#include <QRectF>

namespace {

// Drawn on a 64 x 64 grid and scaled to each size.
void PaintIcon(QPainter& painter, int size) {
  painter.setRenderHint(QPainter::Antialiasing);
  // Scales the 64-unit grid to the pixmap; at size 16 a unit is a quarter pixel, so the 60-unit
  // tile covers 15 pixels.
  painter.scale(size / 64.0, size / 64.0);
  painter.setPen(Qt::NoPen);
  painter.setBrush(QColor(0x1f, 0x4e, 0x8c));
  painter.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);
  // Dots 1 2 3 down the left column, 4 5 6 down the right.
  const double columns[2] = {22, 42};
  const double rows[3] = {16, 32, 48};
  const bool raised[6] = {true, false, false, true, true, false};  // "d"
  for (int dot = 0; dot < 6; ++dot) {
    // dot / 3 picks the column and dot % 3 the row: index 3 (dot 4) lands at column 42, row 16,
    // its circle spanning 36 to 48 across.
    const QRectF circle(columns[dot / 3] - 6, rows[dot % 3] - 6, 12, 12);
    if (raised[dot]) {
      painter.setPen(Qt::NoPen);
      painter.setBrush(Qt::white);
    } else {
      painter.setPen(QPen(QColor(0xa8, 0xc0, 0xe0), 2));
      painter.setBrush(Qt::NoBrush);
    }
    painter.drawEllipse(circle);
  }
}

}  // namespace

QIcon MakeDotlinkIcon() {
  QIcon icon;
  // One pixmap per size, each painted from the grid at that size; QIcon chooses among them by the
  // size asked for.
  for (const int size : {16, 24, 32, 48, 64}) {
    QPixmap pixmap(size, size);
    // A new pixmap's contents are undefined; the transparent fill keeps the corners outside the
    // rounded tile clear.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    PaintIcon(painter, size);
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}
