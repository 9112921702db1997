// SPDX-License-Identifier: GPL-3.0-or-later
// Browsing the display: listing results become rows, and the user moves
// into a directory, up through "..", and back with Go Back; the listings
// shown are kept for the connection; rows are selected for a copy.
//
// Names are bytes in the display's code page. A row keeps the bytes the
// display listed and shows them decoded with the locale's encoding; every
// path sent back to the display is built from the kept bytes, so a name the
// locale cannot show still opens.
#include <strings.h>

#include <QApplication>
#include <QByteArray>
#include <QLineEdit>
#include <QList>
#include <QTreeWidget>

#include "ui/dialog/dialog_resources.h"
#include "ui/dialog/dotlink_dlg.h"
#include "ui/dialog/dotlink_dlg_parts.h"
#include "ui/dialog/verbose_log.h"
#include "worker/device_messages.h"

using dialog_parts::FromLocal;

namespace {

// Go Back reads at most this many bytes of the path box.
constexpr std::size_t kPathBoxLimit = 511;

constexpr int kNameBytesRole = Qt::UserRole;

QTreeWidgetItem* MakeRow(const dotlink::ListingRow& row) {
  auto* item = new QTreeWidgetItem;
  const QString name = FromLocal(row.name);
  item->setText(0, QTr(row.kind.c_str()));
  item->setData(0, dialog_parts::kRowKeyRole, QString::fromStdString(row.kind));
  item->setTextAlignment(0, Qt::AlignCenter);
  item->setText(1, name);
  item->setData(1, kNameBytesRole,
                QByteArray(row.name.data(), static_cast<qsizetype>(row.name.size())));
  return item;
}

// A row a command can take (a copy, a listing ahead): a file or a
// directory, not ".." or ".".
bool IsItemRow(const std::string& kind, const std::string& name) {
  return (kind == kKindFile || kind == kKindDirectory) && name != ".." && name != ".";
}

}  // namespace

void CDotlinkDlg::OnListResult(WPARAM buffer, LPARAM lParam) {
  const dotlink::Listing listing =
      dotlink::ListingResult(m_strCurDir, static_cast<std::int32_t>(lParam),
                             reinterpret_cast<const std::uint8_t*>(buffer));
  if (listing.kind == dotlink::EOutcome::Lost) {
    // The connection is lost; the path box keeps the last directory shown.
    ShowConnectionLost(kStatusNotOpen, true);
    return;
  }
  // A failed listing is not kept, nor one without rows: below a storage's
  // top that is the display's answer for a directory that is not there, and
  // the window shows it as a failure. Either way what was kept goes.
  m_eState = EWindowState::Idle;
  if (listing.rows.empty()) {
    m_listings.Forget(m_strCurDir);
  } else {
    m_listings.Keep(m_strCurDir, listing.rows);
  }
  if (listing.kind == dotlink::EOutcome::Failed || listing.kind == dotlink::EOutcome::HeldUp ||
      m_strCurDir == "\\")
    ShowConnected();
  ShowListing(listing.rows);
}

void CDotlinkDlg::ShowListing(const std::vector<dotlink::ListingRow>& rows) {
  m_listFiles->setUpdatesEnabled(false);
  m_listFiles->clear();
  AppendRows(rows);
  if (rows.empty()) SetStatusRow(0, 0, kStatusNoContent);
  m_listFiles->setUpdatesEnabled(true);
  SetPathBox(m_strCurDir);
  m_ahead.Shown(m_strCurDir, rows);
  FocusFirstRow();
}

void CDotlinkDlg::OpenRow(int row) {
  if (RowKind(row) != kKindDirectory) return;
  const std::string name = RowName(row);
  if (strcasecmp(name.c_str(), "..") == 0) {
    GoBack();
    return;
  }
  m_strCurDir += name;
  m_strCurDir += '\\';
  ListCurrentDirectory();
}

void CDotlinkDlg::OnNMDblclkList(const QPoint& position) {
  QTreeWidgetItem* hit = m_listFiles->itemAt(position);
  if (hit == nullptr) return;  // below the last row
  OpenRow(m_listFiles->indexOfTopLevelItem(hit));
}

void CDotlinkDlg::GoBack() {
  if (IsBusy()) return;
  // The path box, not m_strCurDir: after a lost connection it still shows
  // the last directory that was listed.
  const std::string path = m_strPathBox.substr(0, kPathBoxLimit);
  if (path.size() < 2) return;  // the top level
  m_strCurDir = path;
  do {
    m_strCurDir.pop_back();
  } while (m_strCurDir.size() > 1 && m_strCurDir.back() != '\\');
  SetPathBox(m_strCurDir);
  ListCurrentDirectory();
}

void CDotlinkDlg::RefreshList(bool below) {
  // After a paste, after F5: what was kept may no longer be what the
  // directory holds, and if this listing fails nothing of it stays.
  m_listings.Forget(m_strCurDir);
  if (below) {
    m_listings.ForgetBelow(m_strCurDir);
    m_ahead.Forget(m_strCurDir);
    // A listing ahead below it still under way was asked before this one.
    for (PostedRequest& out : m_requests) {
      if (out.ahead && out.path.starts_with(m_strCurDir)) out.keep = false;
    }
  }
  ListCurrentDirectory();
}

void CDotlinkDlg::ListCurrentDirectory() {
  if (const std::vector<dotlink::ListingRow>* kept = m_listings.Find(m_strCurDir)) {
    ShowListing(*kept);
    return;
  }
  ShowStatusAlone(kStatusOpening);
  if (AdoptListingAhead(m_strCurDir)) {
    // Its listing ahead is on the wire: that one is waited for, not a
    // second.
    m_eState = EWindowState::Listing;
    return;
  }
  RequestListing();
}

bool CDotlinkDlg::AdoptListingAhead(const std::string& directory) {
  for (PostedRequest& out : m_requests) {
    if (!out.ahead || out.path != directory) continue;
    out.ahead = false;
    return true;
  }
  return false;
}

void CDotlinkDlg::ListAhead() {
  if (!m_bListAhead || m_eState != EWindowState::Idle || !m_requests.empty()) return;
  const QWidget* modal = QApplication::activeModalWidget();
  if (modal != nullptr && modal != this) {
    // A question or a file dialog is up: looked at again a rest later.
    SetTimer(kListAheadTimer, kListAheadRestMs);
    return;
  }
  const std::string next = m_ahead.Next(m_listings);
  if (next.empty()) return;
  m_ahead.Started(next);
  PostedRequest request{WM_DEV_LIST, next, std::string()};
  request.ahead = true;
  // No worker to take it: the user's next command finds the connection
  // gone, as it would have.
  if (PostRequest(std::move(request))) VerboseLog("list ahead: " + next);
}

void CDotlinkDlg::OnFocusMoved() {
  if (!m_bListAhead || m_eState != EWindowState::Idle) return;
  const int row = SelectionMark();
  const std::string name = RowName(row);
  const bool opens = RowKind(row) == kKindDirectory && IsItemRow(kKindDirectory, name);
  m_ahead.Focused(opens ? m_strCurDir + name + "\\" : std::string());
  m_focusMovedAt = dotlink::Clock().Now();
  SetTimer(kListAheadTimer, kListAheadRestMs);
}

void CDotlinkDlg::OnAheadResult(const PostedRequest& request, WPARAM buffer, LPARAM lParam) {
  const dotlink::Listing listing =
      dotlink::ListingResult(request.path, static_cast<std::int32_t>(lParam),
                             reinterpret_cast<const std::uint8_t*>(buffer));
  const long long ms = (dotlink::Clock().Now() - request.posted) / dotlink::Ms(1);
  VerboseLog("list ahead: " + request.path +
             (listing.kind == dotlink::EOutcome::Done ? " listed" : " failed") + " in " +
             std::to_string(ms) + " ms");
  if (listing.kind == dotlink::EOutcome::Lost) {
    ShowConnectionLost(kStatusClosed, false);
    return;
  }
  // A failure is dropped: the directory is listed when the user enters it.
  if (request.keep && listing.kind == dotlink::EOutcome::Done && !listing.rows.empty())
    m_listings.Keep(request.path, listing.rows);
  ListAhead();
}

void CDotlinkDlg::RequestListing() {
  // m_strCurDir stays unchanged until the result arrives.
  if (PostRequest(PostedRequest{WM_DEV_LIST, m_strCurDir, std::string()})) {
    m_eState = EWindowState::Listing;
    return;
  }
  // No worker to take it (the connection was closed while a late result was
  // being shown): the same as a listing that lost its connection, rather
  // than a busy row that never ends.
  ShowConnectionLost(kStatusNotOpen, true);
}

void CDotlinkDlg::AppendRows(const std::vector<dotlink::ListingRow>& rows) {
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(rows.size()));
  for (const dotlink::ListingRow& row : rows) items.append(MakeRow(row));
  m_listFiles->addTopLevelItems(items);
}

void CDotlinkDlg::SetPathBox(const std::string& path) {
  m_strPathBox = path;
  m_hCurDir->setText(FromLocal(path));
  m_hCurDir->setCursorPosition(0);
}

std::string CDotlinkDlg::RowKind(int row) const {
  const QTreeWidgetItem* item = row >= 0 ? m_listFiles->topLevelItem(row) : nullptr;
  return item != nullptr ? item->data(0, dialog_parts::kRowKeyRole).toString().toStdString()
                         : std::string();
}

std::string CDotlinkDlg::RowName(int row) const {
  const QTreeWidgetItem* item = row >= 0 ? m_listFiles->topLevelItem(row) : nullptr;
  return item != nullptr ? item->data(1, kNameBytesRole).toByteArray().toStdString()
                         : std::string();
}

int CDotlinkDlg::SelectionMark() const {
  QTreeWidgetItem* current = m_listFiles->currentItem();
  return current != nullptr ? m_listFiles->indexOfTopLevelItem(current) : -1;
}

std::vector<int> CDotlinkDlg::SelectedRows() const {
  std::vector<int> rows;
  for (int row = 0; row < m_listFiles->topLevelItemCount(); ++row) {
    if (m_listFiles->topLevelItem(row)->isSelected() && IsItemRow(RowKind(row), RowName(row)))
      rows.push_back(row);
  }
  return rows;
}

void CDotlinkDlg::SelectAllRows() {
  // Status rows hold nothing to select.
  if (IsBusy() || !IsConnected()) return;
  std::size_t count = 0;
  for (int row = 0; row < m_listFiles->topLevelItemCount(); ++row) {
    const bool item = IsItemRow(RowKind(row), RowName(row));
    m_listFiles->topLevelItem(row)->setSelected(item);
    if (item) ++count;
  }
  // TRANSLATORS: how many rows of the list are selected now.
  const std::string news =
      dotlink::Format(dotlink::TrN("%zu selected", "%zu selected", count), count);
  m_listFiles->AnnounceSelection(QString::fromUtf8(news.c_str()));
}

void CDotlinkDlg::ToggleCurrentRow() {
  if (IsBusy()) return;
  const int row = SelectionMark();
  if (row == -1 || !IsItemRow(RowKind(row), RowName(row))) return;
  QTreeWidgetItem* item = m_listFiles->topLevelItem(row);
  item->setSelected(!item->isSelected());
  m_listFiles->AnnounceSelection(QTr(item->isSelected() ? kNewsSelected : kNewsNotSelected));
}
