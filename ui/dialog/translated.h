// SPDX-License-Identifier: GPL-3.0-or-later
// The window's texts in the user's language: Dotlink's own through its
// catalogue, and Qt's (the message boxes' buttons, the file dialogs) through
// Qt's translation for the same language.
#pragma once

#include <QString>

#include "base/translation.h"

// The user's words for `english` as Qt text. Texts written in place are
// marked by it; constants are marked N_("...") and shown through it.
QString QTr(const char* english);

// Gives Qt's own texts the language of Dotlink's catalogue, or leaves them
// English. After dotlink::SetUpTranslation(), once a QApplication exists;
// again after the language changed.
void LoadQtTranslation();
