// SPDX-License-Identifier: GPL-3.0-or-later
// Dialog units: the dialogs are laid out in units of the dialog font, so
// they keep their proportions whatever font and size the desktop uses. A
// horizontal unit is a quarter of the font's average character width, a
// vertical unit an eighth of its height.
#pragma once

#include <QFont>
#include <QRect>

struct DialogBaseUnits {
  int cx = 0;  // average character width, pixels
  int cy = 0;  // character height, pixels
};

// The base units of `font`: the average width of the 52 Latin letters
// (rounded), and the line height.
DialogBaseUnits BaseUnitsOf(const QFont& font);

// Pixels of a rectangle given in dialog units, each edge rounded.
QRect MapDialogRect(const DialogBaseUnits& units, int x, int y, int width, int height);
