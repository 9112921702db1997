// SPDX-License-Identifier: GPL-3.0-or-later
// Dialog 102: the controls, their texts and places, and the commands bound
// to them.
#include <QHeaderView>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>

#include "ui/dialog/accessibility.h"
#include "ui/dialog/dialog_resources.h"
#include "ui/dialog/dialog_units.h"
#include "ui/dialog/dotlink_dlg.h"
#include "ui/dialog/translated.h"

namespace {

// Where a control sits, in dialog units.
struct Placement {
  int x, y, width, height;
};

// The window, in dialog units.
constexpr Placement kDialog{200, 100, 374, 224};

}  // namespace

void CDotlinkDlg::CreateControls() {
  setWindowTitle(QTr(kMainCaption));
  setObjectName(QStringLiteral("102"));
  const DialogBaseUnits units = BaseUnitsOf(font());

  // Created in tab order. Only Connect, the path box and the list are ever
  // shown; the other commands keep their buttons, hidden, so that the
  // commands stay bound.
  auto place = [&](QWidget* control, int id, const Placement& at, bool shown) {
    control->setObjectName(QString::number(id));
    control->setGeometry(MapDialogRect(units, at.x, at.y, at.width, at.height));
    if (!shown) control->hide();
  };
  auto button = [&](int id, const char* text, const Placement& at, bool shown) {
    auto* control = new QPushButton(QTr(text), this);
    // Enter presses nothing by itself: the dialog decides what Enter does.
    control->setAutoDefault(false);
    control->setAccessibleName(QTr(text));
    place(control, id, at, shown);
    return control;
  };

  m_hConnect = button(IDC_CONNECT, N_("Connect"), {7, 7, 48, 16}, true);
  m_hGoBack = button(IDC_GOBACK, N_("Go Back"), {7, 7, 48, 16}, false);
  m_hCopyToPc = button(IDC_COPYTOPC, N_("Copy To PC"), {268, 7, 43, 16}, false);
  m_hPasteFromPc = button(IDC_PASTEFROMPC, N_("Paste From PC"), {314, 7, 53, 16}, false);

  m_hCurDir = new QLineEdit(this);
  m_hCurDir->setReadOnly(true);
  m_hCurDir->setAccessibleName(QTr("Current directory"));
  KeepTextUnselectedOnTab(m_hCurDir);
  place(m_hCurDir, IDC_CURDIR, {58, 7, 309, 16}, true);

  m_listFiles = new CFileList(this);
  m_listFiles->setAccessibleName(QTr("Files"));
  m_listFiles->setRootIsDecorated(false);
  m_listFiles->setItemsExpandable(false);
  m_listFiles->setUniformRowHeights(true);
  // Shift+arrows extend, Ctrl+Space toggles, Ctrl+A takes every row.
  m_listFiles->setSelectionMode(QAbstractItemView::ExtendedSelection);
  m_listFiles->setSelectionBehavior(QAbstractItemView::SelectRows);
  m_listFiles->setAllColumnsShowFocus(true);
  m_listFiles->setEditTriggers(QAbstractItemView::NoEditTriggers);
  m_listFiles->setSortingEnabled(false);
  // Files dropped from a file manager are pasted (the dialog's event
  // filter takes the drop).
  m_listFiles->viewport()->setAcceptDrops(true);
  m_listFiles->header()->setStretchLastSection(false);
  m_listFiles->header()->setSectionsMovable(false);
  place(m_listFiles, IDC_LISTFILES, {7, 26, 360, 191}, true);

  m_hClose = button(IDC_CLOSE, N_("Close"), {58, 7, 48, 16}, false);

  m_progress = new QProgressBar(this);
  m_progress->setTextVisible(false);
  m_progress->setAccessibleName(QTr("Progress"));
  place(m_progress, IDC_PROGRESS, {110, 7, 108, 16}, false);

  m_hCancel = button(IDC_CANCEL, N_("Cancel"), {221, 7, 43, 16}, false);

  const QRect window = MapDialogRect(units, kDialog.x, kDialog.y, kDialog.width, kDialog.height);
  setFixedSize(window.size());
  move(window.topLeft());
}

void CDotlinkDlg::BindCommands() {
  connect(m_hConnect, &QPushButton::clicked, this, [this] { OnBnClickedConnect(); });
  connect(m_hClose, &QPushButton::clicked, this, [this] { OnBnClickedClose(); });
  connect(m_hGoBack, &QPushButton::clicked, this, [this] { GoBack(); });
  connect(m_hCopyToPc, &QPushButton::clicked, this, [this] { OnBnClickedCopyToPc(); });
  connect(m_hPasteFromPc, &QPushButton::clicked, this, [this] { OnBnClickedPasteFromPc(); });
  connect(m_hCancel, &QPushButton::clicked, this, [this] { OnBnClickedCancel(); });
  // Where the focus rests, the window lists ahead.
  connect(m_listFiles, &QTreeWidget::currentItemChanged, this, [this] { OnFocusMoved(); });
  // Double clicks on the rows, and every key of every control before the
  // control sees it (the key commands).
  m_listFiles->viewport()->installEventFilter(this);
  for (QWidget* control : {static_cast<QWidget*>(m_hConnect), static_cast<QWidget*>(m_hClose),
                           static_cast<QWidget*>(m_hGoBack), static_cast<QWidget*>(m_hCopyToPc),
                           static_cast<QWidget*>(m_hPasteFromPc), static_cast<QWidget*>(m_hCurDir),
                           static_cast<QWidget*>(m_listFiles), static_cast<QWidget*>(m_progress),
                           static_cast<QWidget*>(m_hCancel)}) {
    control->installEventFilter(this);
  }
}
