// SPDX-License-Identifier: GPL-3.0-or-later
// The application icon: a braille cell showing "d" (dots 1, 4 and 5) on a
// rounded tile. Drawn in code, the same picture as res/dotlink.svg, so the
// program needs no image plug-in to show it.
#pragma once

#include <QIcon>

QIcon MakeDotlinkIcon();
