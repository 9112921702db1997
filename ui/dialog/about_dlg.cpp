// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog/about_dlg.h"

#include <QLabel>
#include <QPushButton>

#include "ui/dialog/accessibility.h"
#include "ui/dialog/dialog_resources.h"
#include "ui/dialog/dialog_units.h"
#include "ui/dialog/translated.h"

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint) {
  EnableActiveAccessibility();
  setWindowTitle(QTr(kAboutCaption));
  setObjectName(QStringLiteral("100"));
  // Base units come from the dialog's font, and every rectangle below is in dialog units, so the
  // layout grows and shrinks with the font.
  const DialogBaseUnits units = BaseUnitsOf(font());

  m_pVersion = new QLabel(QTr(kAboutVersion), this);
  m_pVersion->setGeometry(MapDialogRect(units, 40, 10, 119, 8));
  m_pLine2 = new QLabel(QTr(kAboutLine2), this);
  m_pLine2->setGeometry(MapDialogRect(units, 40, 25, 119, 8));

  m_pOk = new QPushButton(QTr("OK"), this);
  m_pOk->setObjectName(QString::number(IDOK));
  m_pOk->setGeometry(MapDialogRect(units, 178, 7, 50, 16));
  m_pOk->setDefault(true);
  // Ending with done(IDOK) instead of accept() makes exec return the IDOK code itself, which
  // DoModal passes on.
  connect(m_pOk, &QPushButton::clicked, this, [this] { done(IDOK); });

  // The size is fixed at 235 by 55 dialog units, so the box cannot be resized.
  setFixedSize(MapDialogRect(units, 0, 0, 235, 55).size());
  // Focus starts on OK, so Enter closes the box at once.
  m_pOk->setFocus();
}

int CAboutDlg::DoModal() { return exec(); }

void CAboutDlg::reject() { done(IDCANCEL); }
