// SPDX-License-Identifier: GPL-3.0-or-later
// A transfer that took more than 10 s and ended while the user works in
// another window is told by a desktop notification as well as by its
// message box; one in the active window, or a short one, only by the box.
#include <QTest>
#include <string>
#include <utility>
#include <vector>

#include "tests/ui/dialog_transfer_fixture.h"
#include "ui/dialog/desktop_notifier.h"

namespace dialog_test {
namespace {

using Notes = std::vector<std::pair<std::string, std::string>>;

// Keeps every notification as (summary, body).
class CRecordingNotifier final : public INotifier {
 public:
  void Notify(const QString& summary, const QString& body) override {
    notes.emplace_back(summary.toStdString(), body.toStdString());
  }
  Notes notes;
};

enum class Window { Active, Elsewhere };

struct NoteCase {
  const char* name;
  std::vector<std::size_t> pasteSizes;  // one file, or a batch
  Window window;
  std::int64_t unplugAfterBytes;  // -1: never
  Notes notes;
};
void PrintTo(const NoteCase& c, std::ostream* os) { *os << c.name; }

class CNotificationTest : public CTransferTest, public ::testing::WithParamInterface<NoteCase> {
 protected:
  CRecordingNotifier m_notifier;
  CScopedNotifier m_scopedNotifier{m_notifier};
};

// The pastes run whole on the emulated display in virtual time: 400,000
// bytes take about 19.6 s, 20,000 bytes about 3.1 s.
TEST_P(CNotificationTest, ALongTransferEndedElsewhereIsNotified) {
  const NoteCase& c = GetParam();
  CDotlinkDlg& dlg = BrowseUDisk();
  Activate(dlg);
  QWidget other;
  if (c.window == Window::Elsewhere) Activate(other);
  if (c.unplugAfterBytes >= 0) {
    dotlink::sim::BridgeFaults faults;
    faults.unplugAfterBytes = c.unplugAfterBytes;
    m_bridges.Bridge(0).SetFaults(faults);
  }
  std::vector<std::string> files;
  for (const std::size_t size : c.pasteSizes) {
    const QString path = m_folder.filePath(QStringLiteral("F%1.TXT").arg(files.size()));
    WriteLocal(path, std::string(size, 'n'));
    files.push_back(path.toStdString());
  }
  Port(dlg).PasteFiles(files);
  // Ended: by its message box, or by the lost connection.
  ASSERT_TRUE(PumpUntil([&] {
    return !Port(dlg).IsBusy() &&
           (!m_boxes.asked.empty() || Port(dlg).ConnectButton()->isEnabled());
  }));
  ASSERT_TRUE(Settle());
  EXPECT_EQ(m_notifier.notes, c.notes);
}

INSTANTIATE_TEST_SUITE_P(
    Transfers, CNotificationTest,
    ::testing::Values(NoteCase{"LongPasteElsewhere",
                               {400'000},
                               Window::Elsewhere,
                               -1,
                               {{"Dotlink v1.0", "Paste file successfully!"}}},
                      NoteCase{"LongPasteInTheActiveWindow", {400'000}, Window::Active, -1, {}},
                      NoteCase{"ShortPasteElsewhere", {20'000}, Window::Elsewhere, -1, {}},
                      NoteCase{"LongBatchElsewhere",
                               {120'000, 120'000},
                               Window::Elsewhere,
                               -1,
                               {{"Dotlink v1.0", "2 files pasted."}}},
                      // The display pulled out after about 13 s of a paste.
                      NoteCase{"ConnectionLostElsewhere",
                               {400'000},
                               Window::Elsewhere,
                               300'000,
                               {{"Dotlink v1.0", "Closed! The display was unplugged."}}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace dialog_test
