// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog/dialog_units.h"

#include <QFontMetrics>
#include <QString>

namespace {

// a * b / c rounded to the nearest integer, halves away from zero.
int MulDiv(int a, int b, int c) {
  const long long product = static_cast<long long>(a) * b;
  // Half the divisor is added or subtracted before the truncating division: MulDiv(3, 7, 4) gives
  // (21 + 2) / 4 = 5, and MulDiv(-3, 7, 4) gives -5.
  const long long rounded = product >= 0 ? product + c / 2 : product - c / 2;
  return static_cast<int>(rounded / c);
}

}  // namespace

DialogBaseUnits BaseUnitsOf(const QFont& font) {
  const QFontMetrics metrics(font);
  const int alphabet = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // A 520-pixel alphabet gives 20 per letter, then (20 + 1) / 2 = 10.
  return DialogBaseUnits{(alphabet / 26 + 1) / 2, metrics.height()};
}

QRect MapDialogRect(const DialogBaseUnits& units, int x, int y, int width, int height) {
  // Edges are mapped rather than width and height, so rectangles sharing an edge in dialog units
  // share it in pixels too.
  const int left = MulDiv(x, units.cx, 4);
  const int top = MulDiv(y, units.cy, 8);
  const int right = MulDiv(x + width, units.cx, 4);
  const int bottom = MulDiv(y + height, units.cy, 8);
  return QRect(left, top, right - left, bottom - top);
}
