// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/emulated_bridge.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "sim/emulated_device.h"
#include "sim/emulated_usb_interface.h"
#include "sim/line_timing.h"

namespace dotlink::sim {

namespace {

// The UART status counts are 16-bit, so larger FIFO levels saturate at 0xFFFF.
std::uint16_t ClampToWord(std::size_t value) {
  return static_cast<std::uint16_t>(std::min<std::size_t>(value, 0xFFFF));
}

// Hands an encoded report to a caller's buffer of `length` bytes; -1 when it
// does not fit, as the chip fails a short Get Feature.
// The USB frame: an interrupt endpoint moves at most one report per frame.
constexpr TimeNs kFrame = Ms(1);

// Rounds up to the next frame boundary: 1 ns gives 1 ms, 1 ms stays 1 ms, and zero or negative
// times give 0.
TimeNs CeilFrame(TimeNs t) { return t <= 0 ? 0 : (t + kFrame - 1) / kFrame * kFrame; }

template <std::size_t N>
int Answer(const std::array<std::uint8_t, N>& report, std::uint8_t* data, std::size_t length) {
  // A caller buffer shorter than the whole report gets -1 and nothing is copied. A longer buffer
  // is filled only for the report's N bytes.
  if (length < N) return -1;
  std::memcpy(data, report.data(), N);
  return static_cast<int>(N);
}

}  // namespace

CEmulatedBridge::CEmulatedBridge(const BridgeOptions& options, HidDeviceInfo info)
    : m_info(std::move(info)) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_display.SetBusyPolls(options.busyPolls);
  // Both storages start as empty memory storages; each can be replaced later.
  m_display.SetStorage(StorageId::UDisk, std::make_unique<CMemoryStorage>());
  m_display.SetStorage(StorageId::SdCard, std::make_unique<CMemoryStorage>());
  m_faults = options.faults;
  m_display.SetFaults(m_faults);
  // With unplugAfterBytes 0 the bridge is unplugged from the start, because 0 bytes crossed
  // already reaches it.
  UnplugIfDue(Clock().Now());
}

// ---- Storages --------------------------------------------------------------

CMemoryStorage& CEmulatedBridge::UseMemoryStorage(StorageId id) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto storage = std::make_unique<CMemoryStorage>();
  // Ownership passes to the display. The returned reference points at the object the display now
  // holds.
  CMemoryStorage& result = *storage;
  m_display.SetStorage(id, std::move(storage));
  return result;
}

CFolderStorage& CEmulatedBridge::UseFolderStorage(StorageId id,
                                                  const std::filesystem::path& folder) {
  std::lock_guard<std::mutex> lock(m_mutex);
  auto storage = std::make_unique<CFolderStorage>(folder);
  CFolderStorage& result = *storage;
  m_display.SetStorage(id, std::move(storage));
  return result;
}

void CEmulatedBridge::UseHostFolder(const std::filesystem::path& root) {
  // Each storage gets its own sub-folder of root. Both calls take the lock themselves, so it is
  // taken again only afterwards to record the path.
  UseFolderStorage(StorageId::UDisk, root / kUDiskFolder);
  UseFolderStorage(StorageId::SdCard, root / kSdCardFolder);
  std::lock_guard<std::mutex> lock(m_mutex);
  m_lockPath = root.string();
}

std::string CEmulatedBridge::LockPath() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_lockPath;
}

void CEmulatedBridge::RemoveStorage(StorageId id) {
  std::lock_guard<std::mutex> lock(m_mutex);
  m_display.SetStorage(id, nullptr);
}

std::vector<std::string> CEmulatedBridge::LeftOutHostPaths() const {
  std::lock_guard<std::mutex> lock(m_mutex);
  std::vector<std::string> paths;
  for (StorageId id : {StorageId::UDisk, StorageId::SdCard}) {
    // Only folder-backed storages report left-out paths; memory storages and missing ones add
    // nothing.
    if (const auto* folder = dynamic_cast<const CFolderStorage*>(m_display.Storage(id))) {
      const std::vector<std::string> leftOut = folder->LeftOutPaths();
      paths.insert(paths.end(), leftOut.begin(), leftOut.end());
    }
  }
  return paths;
}

bool CEmulatedBridge::ReadStoredFile(StorageId id, std::string_view path,
                                     std::vector<std::uint8_t>* content) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // The line is brought up to now first, so a write whose bytes have all reached the display by
  // now is already stored.
  Advance(Clock().Now());
  const IStorage* storage = m_display.Storage(id);
  DevicePath parts;
  return storage != nullptr && SplitDevicePath(path, &parts) && !parts.empty() &&
         storage->ReadFile(parts, content);
}

// ---- Faults, plugging, state -------------------------------------------------

void CEmulatedBridge::SetFaults(const BridgeFaults& faults) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const TimeNs now = Clock().Now();
  // Events up to now play out under the old faults; the new faults only touch what happens later.
  Advance(now);
  m_faults = faults;
  m_display.SetFaults(faults);
  UnplugIfDue(now);
}

BridgeFaults CEmulatedBridge::Faults() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_faults;
}

void CEmulatedBridge::SetHoldUp(const HoldUp& hold) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Advance(Clock().Now());
  // Replaces any hold-up still pending, along with its remaining times.
  m_holdUp = hold;
}

void CEmulatedBridge::SetBusyPolls(int polls) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Advance(Clock().Now());
  m_display.SetBusyPolls(polls);
}

void CEmulatedBridge::Unplug() {
  std::lock_guard<std::mutex> lock(m_mutex);
  Advance(Clock().Now());
  UnplugNow();
}

void CEmulatedBridge::UnplugNow() {
  // Dropping the open handle makes every later call through it fail IsAlive. Any USB claim and its
  // queued transfers go with it.
  m_bUnplugged = true;
  m_nOpenHandle = 0;
  ReleaseUsb();
}

void CEmulatedBridge::ReleaseUsb() {
  m_bUsbClaimed = false;
  m_usbIn.clear();
  m_usbOut.clear();
  m_usbOutDone.clear();
  // With -kFrame the next out report can be taken on frame 0 at the earliest, since its earliest
  // frame is the last one plus one.
  m_usbLastOutFrame = -kFrame;
  // -1 marks the cached take time as stale, so NextOutTakenAt works it out again.
  m_usbOutTakenAt = -1;
  // Without a USB claim, the system's own input queue holds the reports again.
  m_rx.SetQueueReports(kSystemInputQueueReports);
}

void CEmulatedBridge::Replug() {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A replug starts the chip from power-up: UART off, default settings, empty FIFOs, byte counts
  // reset and the display restarted. Faults and the hold-up are kept.
  m_bUnplugged = false;
  m_nOpenHandle = 0;
  ReleaseUsb();
  m_nTxCrossed = 0;
  m_bUartEnabled = false;
  m_settings = UartSettings();
  m_tx.Clear();
  m_rx.Clear();
  m_usbOutTakenAt = -1;
  m_nRequestBytes = 0;
  m_nReplyBytes = 0;
  m_display.Restart();
  // A fault that unplugs after 0 bytes unplugs the bridge again at once.
  UnplugIfDue(Clock().Now());
}

bool CEmulatedBridge::IsPluggedIn() {
  std::lock_guard<std::mutex> lock(m_mutex);
  Advance(Clock().Now());
  return !m_bUnplugged;
}

bool CEmulatedBridge::IsClaimedElsewhere() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_faults.claimedElsewhere;
}

bool CEmulatedBridge::IsOpen() {
  std::lock_guard<std::mutex> lock(m_mutex);
  Advance(Clock().Now());
  return m_nOpenHandle != 0;
}

DisplayCounters CEmulatedBridge::Counters() {
  std::lock_guard<std::mutex> lock(m_mutex);
  Advance(Clock().Now());
  return m_display.Counters();
}

std::uint64_t CEmulatedBridge::DroppedReports() {
  std::lock_guard<std::mutex> lock(m_mutex);
  Advance(Clock().Now());
  return m_rx.DroppedReports();
}

int CEmulatedBridge::HoldUpsDone() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_nHoldUpsDone;
}

void CEmulatedBridge::ResetCounters() {
  std::lock_guard<std::mutex> lock(m_mutex);
  Advance(Clock().Now());
  m_display.ResetCounters();
}

UartSettings CEmulatedBridge::Settings() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_settings;
}

bool CEmulatedBridge::IsUartEnabled() {
  std::lock_guard<std::mutex> lock(m_mutex);
  return m_bUartEnabled;
}

// ---- The line ----------------------------------------------------------------

bool CEmulatedBridge::UnplugIfDue(TimeNs t) {
  if (m_bUnplugged) return true;
  if (m_faults.unplugAfterBytes < 0) return false;
  // Host bytes that reached the display plus reply bytes that have arrived by t. For example, with
  // unplugAfterBytes 100, 60 sent and 40 arrived is enough to unplug.
  const std::uint64_t crossed = m_nTxCrossed + m_rx.ArrivedTotal(t);
  if (crossed < static_cast<std::uint64_t>(m_faults.unplugAfterBytes)) return false;
  UnplugNow();
  return true;
}

void CEmulatedBridge::Send(std::vector<ReplyPiece> reply, TimeNs decidedAt) {
  TimeNs notBefore = decidedAt;
  for (ReplyPiece& piece : reply) {
    // Each piece's pause counts from the time m_rx.Send returns for the piece before it, starting
    // from when the display decided.
    notBefore = m_rx.Send(std::move(piece.bytes), notBefore + piece.pauseBefore);
  }
}

void CEmulatedBridge::Advance(TimeNs now) {
  // Events in time order: a host byte completing at the display, or the
  // display's idle deadline (first when both fall on the same instant).
  // Reply bytes need no events of their own: their arrival times are
  // fixed once the display answers.
  while (!m_bUnplugged) {
    const TimeNs byteAt = m_tx.NextDone();
    const TimeNs deadline = m_display.Deadline();
    // Three event sources: the next host byte finishing on the line, the display's idle deadline,
    // and the chip taking a queued USB out report.
    const TimeNs outAt = NextOutTakenAt();
    const TimeNs eventAt = std::min({byteAt, deadline, outAt});
    // The unplug check runs at the earlier of the event and now, so bytes are never counted beyond
    // the moment being reached.
    if (UnplugIfDue(std::min(eventAt, now))) return;
    if (eventAt > now) {
      // Every reply byte due by now is known: the system takes its reports.
      m_rx.FormReports(now);
      return;
    }
    // The chip takes a queued report after the bytes that end at the same
    // instant have made room.
    if (outAt < byteAt && outAt < deadline) {
      TakeOut(outAt);
      // Taking a report can push bytes and move NextDone, so all three times are read again.
      continue;
    }
    std::vector<ReplyPiece> reply;
    if (deadline <= byteAt) {
      m_display.OnDeadline(&reply);
    } else {
      // The popped byte has reached the display. Its flag says whether the settings matched the
      // display's when the byte was pushed.
      const CTxLine::Byte byte = m_tx.Pop();
      ++m_nTxCrossed;
      m_display.OnByte(byte.value, byte.understood, byteAt, &reply);
    }
    // Replies are timed from the event that caused them, not from now, so a late call to Advance
    // does not delay them.
    Send(std::move(reply), eventAt);
  }
}

bool CEmulatedBridge::HoldUpMatches(bool inReply, std::uint64_t first, std::size_t count) const {
  const HoldUp& hold = m_holdUp;
  // A hold-up matches only if it names a real pair, has times left, is on the same side (request
  // or reply), and its byte falls in [first, first + count).
  if (hold.pair < 0 || hold.pair >= kCommandPairs || hold.times <= 0 || hold.inReply != inReply)
    return false;
  if (hold.atByte < first || hold.atByte >= first + count) return false;
  // The request's code so far must begin the pair's request code.
  const std::uint8_t* code = g_commandCodes[2 * hold.pair];
  // While fewer than three request bytes are known, a write hold-up matches on that prefix alone;
  // a hold at byte 0 matches on the first byte. A reply hold-up needs the whole code.
  const std::uint64_t known = std::min<std::uint64_t>(m_nRequestBytes, kCodeLength);
  for (std::uint64_t i = 0; i < known; ++i) {
    if (m_requestCode[i] != code[i]) return false;
  }
  return !inReply || known == kCodeLength;
}

TimeNs CEmulatedBridge::HoldBeforeWrite(const std::uint8_t* bytes, std::size_t count) {
  const std::uint64_t first = m_nRequestBytes;
  // Only the first kCodeLength bytes of each request are kept, for matching hold-ups.
  for (std::size_t i = 0; i < count && m_nRequestBytes < kCodeLength; ++i) {
    m_requestCode[m_nRequestBytes++] = bytes[i];
  }
  // The loop stops counting at the code's length, so the true running total is set from first.
  m_nRequestBytes = first + count;
  if (!HoldUpMatches(false, first, count)) return 0;
  // Each match uses up one of the hold-up's times; at zero, HoldUpMatches stops matching.
  --m_holdUp.times;
  ++m_nHoldUpsDone;
  return m_holdUp.length;
}

TimeNs CEmulatedBridge::HoldAfterRead(std::size_t count) {
  const std::uint64_t first = m_nReplyBytes;
  // Reply bytes are counted per report taken, so a hold-up fires on the report that contains
  // atByte.
  m_nReplyBytes += count;
  if (!HoldUpMatches(true, first, count)) return 0;
  --m_holdUp.times;
  ++m_nHoldUpsDone;
  return m_holdUp.length;
}

bool CEmulatedBridge::IsAlive(std::uint64_t handle) const {
  // Handle 0 is never live. A handle from before a close, replug or unplug no longer equals
  // m_nOpenHandle and is dead.
  return !m_bUnplugged && handle != 0 && handle == m_nOpenHandle;
}

// ---- The device --------------------------------------------------------------

std::unique_ptr<IHidDevice> CEmulatedBridge::Open(HidOpenError* error) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Advance(Clock().Now());
  HidOpenError reason = HidOpenError::None;
  // Reasons are checked in order: no hidraw node first, then a configured open error, then Busy
  // for a second holder.
  if (m_bUnplugged || m_faults.claimedElsewhere || m_faults.noDriver || m_bUsbClaimed) {
    reason = HidOpenError::NotFound;  // no hidraw node: usbhid does not hold the interface
  } else if (m_faults.openError != HidOpenError::None) {
    reason = m_faults.openError;
  } else if (m_nOpenHandle != 0) {
    reason = HidOpenError::Busy;
  }
  if (error != nullptr) *error = reason;
  if (reason != HidOpenError::None) return nullptr;
  // Handles only grow, so a device from an earlier open never matches a later one.
  m_nOpenHandle = ++m_nLastHandle;
  return std::make_unique<CEmulatedDevice>(this, m_nOpenHandle);
}

void CEmulatedBridge::Close(std::uint64_t handle) {
  std::lock_guard<std::mutex> lock(m_mutex);
  // A stale handle's close is ignored and does not close a newer holder.
  if (handle != m_nOpenHandle) return;
  m_nOpenHandle = 0;
  // Closing a claimed interface also drops its queued transfers.
  if (m_bUsbClaimed) ReleaseUsb();
}

std::unique_ptr<IUsbInterface> CEmulatedBridge::Claim(HidOpenError* error) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Advance(Clock().Now());
  HidOpenError reason = HidOpenError::None;
  // Unlike Open, a missing driver does not block a claim. An open hidraw device counts as a holder
  // and gives Busy.
  if (m_bUnplugged) {
    reason = HidOpenError::NotFound;
  } else if (m_faults.claimedElsewhere || m_nOpenHandle != 0) {
    // usbfs refuses a second claim, whoever holds the interface.
    reason = HidOpenError::Busy;
  } else if (m_faults.openError != HidOpenError::None) {
    reason = m_faults.openError;
  }
  if (error != nullptr) *error = reason;
  if (reason != HidOpenError::None) return nullptr;
  m_nOpenHandle = ++m_nLastHandle;
  // A claim starts from empty USB queues. From here the report queue's size follows the number of
  // in transfers submitted (SubmitIn, Reap).
  ReleaseUsb();
  m_bUsbClaimed = true;
  m_rx.SetQueueReports(0);
  return std::make_unique<CEmulatedUsbInterface>(this, m_nOpenHandle);
}

std::string CEmulatedBridge::Driver() {
  std::lock_guard<std::mutex> lock(m_mutex);
  if (m_faults.claimedElsewhere || m_bUsbClaimed) return kUsbfsDriver;
  // An empty name means no driver is bound.
  return m_faults.noDriver ? std::string() : std::string(kUsbhidDriver);
}

// ---- Waiting for input ------------------------------------------------------------

template <class Take>
int CEmulatedBridge::WaitOnClock(std::uint64_t handle, int timeoutMs, Take take) {
  // A negative timeout waits with no deadline. 0 makes a single attempt, since the deadline is
  // already reached after the first try.
  const TimeNs deadline = timeoutMs < 0 ? kNever : Clock().Now() + Ms(timeoutMs);
  while (true) {
    TimeNs wakeAt = kNever;
    TimeNs hold = 0;
    int result = 0;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      const TimeNs now = Clock().Now();
      Advance(now);
      if (!IsAlive(handle)) return -1;
      // take runs under the lock. Through hold it reports how long to stall the caller after it
      // has taken data.
      result = take(now, &hold);
      if (result == 0) {
        if (now >= deadline) return 0;
        // Nothing can become readable before the next of these.
        wakeAt = std::min({m_rx.NextReportAt(), m_tx.NextDone(), m_display.Deadline(),
                           NextOutTakenAt(), deadline});
      }
    }
    if (result != 0) {
      // The program is held with what it took in its hands.
      if (hold > 0) Clock().SleepFor(hold);
      return result;
    }
    // Only reachable with no deadline and nothing pending: such a wait could never end, so it
    // returns 0.
    if (wakeAt == kNever) return 0;
    // The lock is free while sleeping, so other threads can write or change faults. The loop then
    // advances and tries again.
    Clock().SleepUntil(wakeAt, nullptr);
  }
}

// ---- The host controller -------------------------------------------------------

TimeNs CEmulatedBridge::NextOutTakenAt() {
  // The answer is cached. Queue changes, feature reports, takes, cancels and a release set it to
  // -1 to force a new one.
  if (m_usbOutTakenAt >= 0) return m_usbOutTakenAt;
  m_usbOutTakenAt = WorkOutNextOutTakenAt();
  return m_usbOutTakenAt;
}

TimeNs CEmulatedBridge::WorkOutNextOutTakenAt() const {
  if (m_usbOut.empty()) return kNever;
  const QueuedOut& out = m_usbOut.front();
  // The next report goes no earlier than its submission or one frame after the last take, rounded
  // up to a frame. For example, submitted at 2.3 ms after a take at 2 ms, it goes at 3 ms.
  const TimeNs from = CeilFrame(std::max(out.submittedAt, m_usbLastOutFrame + kFrame));
  // For a data report, data[0] is the report id, which is its byte count.
  const std::size_t count = out.data[0];
  // A disabled UART or a malformed report takes no room.
  if (!m_bUartEnabled || count == 0 || count > kMaxReportData || out.length < count + 1) {
    return from;
  }
  // Otherwise the report also waits until the transmit FIFO has room for all count bytes, then for
  // the next frame.
  return CeilFrame(m_tx.RoomAt(count, from));
}

void CEmulatedBridge::TakeOut(TimeNs at) {
  // The report is copied before pop_front so it outlives its queue slot.
  const QueuedOut out = m_usbOut.front();
  m_usbOut.pop_front();
  m_usbOutTakenAt = -1;
  m_usbLastOutFrame = at;
  UsbCompletion done{out.tag, false, UsbTransferStatus::Completed, out.length};
  const std::size_t count = out.data[0];
  // A malformed report, or a chip that takes no bytes, fails the transfer. A disabled UART
  // completes it with nothing sent, as WriteReport does.
  if (m_faults.takesNoBytes || count == 0 || count > kMaxReportData || out.length < count + 1) {
    done.status = UsbTransferStatus::Failed;
  } else if (m_bUartEnabled) {
    // Bytes sent with settings other than the display's still cross the line, but reach the
    // display garbled.
    const bool understood = m_settings == kDisplaySettings;
    for (std::size_t i = 0; i < count; ++i) {
      m_tx.Push(out.data[1 + i], understood, at, m_settings.baudRate);
    }
  }
  // Completions wait here until Reap hands them out, ahead of any in reports.
  m_usbOutDone.push_back(done);
}

bool CEmulatedBridge::SubmitIn(std::uint64_t handle, std::uint32_t tag, std::uint8_t* buffer) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Advance(Clock().Now());
  if (!IsAlive(handle) || buffer == nullptr) return false;
  m_usbIn.push_back(QueuedIn{tag, buffer});
  // Each submitted in transfer is room for one report in the queue.
  m_rx.SetQueueReports(m_usbIn.size());
  return true;
}

bool CEmulatedBridge::SubmitOut(std::uint64_t handle, std::uint32_t tag, const std::uint8_t* data,
                                std::size_t length) {
  std::unique_lock<std::mutex> lock(m_mutex);
  TimeNs now = Clock().Now();
  Advance(now);
  // length includes the id byte and is capped at kUsbReportBytes.
  if (!IsAlive(handle) || data == nullptr || length == 0 || length > kUsbReportBytes) return false;
  const std::size_t count = data[0];
  // Only a report the chip would put on the line counts toward a hold-up.
  if (m_bUartEnabled && count != 0 && count <= kMaxReportData && length >= count + 1) {
    if (const TimeNs hold = HoldBeforeWrite(data + 1, count); hold > 0) {
      // The lock is dropped during the hold so the line and the display go on meanwhile. The
      // bridge may be unplugged by the time the hold ends.
      lock.unlock();
      Clock().SleepFor(hold);
      lock.lock();
      now = Clock().Now();
      Advance(now);
      if (!IsAlive(handle)) return false;
    }
  }
  // The submission time is taken after any hold, so a held report reaches the line late.
  m_usbOut.push_back(QueuedOut{tag, data, length, now});
  m_usbOutTakenAt = -1;
  return true;
}

void CEmulatedBridge::CancelOut(std::uint64_t handle) {
  std::lock_guard<std::mutex> lock(m_mutex);
  Advance(Clock().Now());
  if (!IsAlive(handle)) return;
  // Every queued out transfer completes as Cancelled with 0 bytes. Reports the chip has already
  // taken stay sent.
  for (const QueuedOut& out : m_usbOut) {
    m_usbOutDone.push_back(UsbCompletion{out.tag, false, UsbTransferStatus::Cancelled, 0});
  }
  m_usbOut.clear();
  m_usbOutTakenAt = -1;
}

int CEmulatedBridge::Reap(std::uint64_t handle, UsbCompletion* out, std::size_t max,
                          int timeoutMs) {
  // Fills up to max completions: finished out transfers first, then one in report per submitted in
  // transfer for as long as reports are ready.
  if (out == nullptr || max == 0) return -1;
  std::array<std::uint8_t, kMaxReportData> bytes{};
  return WaitOnClock(handle, timeoutMs, [&](TimeNs now, TimeNs* hold) {
    std::size_t count = 0;
    std::size_t outs = 0;
    while (count < max && outs < m_usbOutDone.size()) out[count++] = m_usbOutDone[outs++];
    m_usbOutDone.erase(m_usbOutDone.begin(), m_usbOutDone.begin() + static_cast<long>(outs));
    while (count < max && !m_usbIn.empty()) {
      const std::size_t got = m_rx.TakeReport(now, bytes.data());
      // With no report ready, the remaining in transfers stay pending.
      if (got == 0) break;
      const QueuedIn in = m_usbIn.front();
      m_usbIn.pop_front();
      // Data report: id = byte count, then the bytes.
      in.buffer[0] = static_cast<std::uint8_t>(got);
      std::memcpy(in.buffer + 1, bytes.data(), got);
      out[count++] = UsbCompletion{in.tag, true, UsbTransferStatus::Completed, got + 1};
      *hold += HoldAfterRead(got);
    }
    // The queue shrinks by the in transfers just completed.
    m_rx.SetQueueReports(m_usbIn.size());
    return static_cast<int>(count);
  });
}

int CEmulatedBridge::Control(std::uint64_t handle, std::uint8_t requestType, std::uint8_t request,
                             std::uint16_t value, std::uint8_t* data, std::uint16_t length) {
  // Only feature reports go through control transfers. The high byte of value is the report type
  // and the low byte is the report id.
  if (data == nullptr || length == 0 || (value & 0xFF00) != kHidFeatureReportType) return -1;
  const auto reportId = static_cast<std::uint8_t>(value & 0xFF);
  if (requestType == kHidRequestTypeOut && request == kHidSetReport) {
    // A Set Report's data must start with the id it names.
    if (data[0] != reportId) return -1;
    return SendFeatureReport(handle, data, length);
  }
  if (requestType == kHidRequestTypeIn && request == kHidGetReport) {
    // The id is written into data so GetFeatureReport can pick the report from data[0].
    data[0] = reportId;
    return GetFeatureReport(handle, data, length);
  }
  return -1;
}

int CEmulatedBridge::WriteReport(std::uint64_t handle, const std::uint8_t* data,
                                 std::size_t length) {
  std::unique_lock<std::mutex> lock(m_mutex);
  TimeNs now = Clock().Now();
  Advance(now);
  if (!IsAlive(handle)) return -1;
  // Data report:
  //   0      report id = number of data bytes, 1..63
  //   1..n   data bytes
  if (data == nullptr || length == 0) return -1;
  const std::size_t count = data[0];
  // For example, a buffer of 10 bytes with id 9 carries 9 data bytes. An id of 0 or above
  // kMaxReportData, or a buffer shorter than id + 1, fails.
  if (count == 0 || count > kMaxReportData || length < count + 1) return -1;
  if (m_faults.takesNoBytes) return -1;
  // A disabled UART sends nothing.
  if (!m_bUartEnabled) return static_cast<int>(length);
  if (const TimeNs hold = HoldBeforeWrite(data + 1, count); hold > 0) {
    lock.unlock();
    Clock().SleepFor(hold);
    lock.lock();
    now = Clock().Now();
    Advance(now);
    if (!IsAlive(handle)) return -1;
  }
  // Wait for room in the transmit FIFO.
  for (TimeNs roomAt = m_tx.RoomAt(count, now); roomAt > now; roomAt = m_tx.RoomAt(count, now)) {
    lock.unlock();
    Clock().SleepUntil(roomAt, nullptr);
    lock.lock();
    now = Clock().Now();
    Advance(now);
    if (!IsAlive(handle)) return -1;
  }
  const bool understood = m_settings == kDisplaySettings;
  for (std::size_t i = 0; i < count; ++i) {
    m_tx.Push(data[1 + i], understood, now, m_settings.baudRate);
  }
  // Returns the whole report length, id byte included.
  return static_cast<int>(length);
}

int CEmulatedBridge::ReadReport(std::uint64_t handle, std::uint8_t* data, std::size_t length,
                                int timeoutMs) {
  if (data == nullptr || length == 0) return -1;
  std::array<std::uint8_t, kMaxReportData> bytes{};
  return WaitOnClock(handle, timeoutMs, [&](TimeNs now, TimeNs* hold) {
    const std::size_t count = m_rx.TakeReport(now, bytes.data());
    // 0 makes WaitOnClock sleep until the next report can form or the timeout ends.
    if (count == 0) return 0;
    // Data report, as written above; cut to the caller's buffer.
    data[0] = static_cast<std::uint8_t>(count);
    // A short buffer drops the tail: a 20-byte report into an 8-byte buffer copies 7 bytes and
    // returns 8, while data[0] still gives the full count 20.
    const std::size_t copied = std::min(count, length - 1);
    if (copied != 0) std::memcpy(data + 1, bytes.data(), copied);
    *hold = HoldAfterRead(count);
    return static_cast<int>(copied + 1);
  });
}

int CEmulatedBridge::SendFeatureReport(std::uint64_t handle, const std::uint8_t* data,
                                       std::size_t length) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const TimeNs now = Clock().Now();
  Advance(now);
  if (!IsAlive(handle) || data == nullptr || length == 0) return -1;
  m_usbOutTakenAt = -1;  // its buffer or UART may change
  // The chip parses its reports with the same decoders the host side is
  // tested against; a report they refuse fails as the chip's would.
  switch (data[0]) {
    case kFeatureUartEnable: {
      bool enabled = false;
      if (!cp2110::DecodeUartEnable(data, length, &enabled)) return -1;
      m_bUartEnabled = enabled;
      return static_cast<int>(length);
    }
    case kFeaturePurgeFifos: {
      std::uint8_t selector = 0;
      if (!cp2110::DecodePurgeFifos(data, length, &selector)) return -1;
      // Purging transmit also restarts the request byte count used for hold-ups. Purging receive
      // restarts the reply count, so atByte counts from the purge.
      if ((selector & kPurgeTransmit) != 0) {
        m_tx.Purge(now);
        m_nRequestBytes = 0;
      }
      if ((selector & kPurgeReceive) != 0) {
        m_rx.Purge(now);
        m_nReplyBytes = 0;
      }
      return static_cast<int>(length);
    }
    case kFeatureUartConfig: {
      cp2110::UartConfig config;
      // A config the decoder reads but IsValidUartConfig refuses also fails, and the old settings
      // stay.
      if (!cp2110::DecodeUartConfig(data, length, &config) || !cp2110::IsValidUartConfig(config))
        return -1;
      m_settings = UartSettings{config.baudRate, config.parity, config.flowControl, config.dataBits,
                                config.stopBits};
      return static_cast<int>(length);
    }
    default:
      return -1;
  }
}

int CEmulatedBridge::GetFeatureReport(std::uint64_t handle, std::uint8_t* data,
                                      std::size_t length) {
  std::lock_guard<std::mutex> lock(m_mutex);
  const TimeNs now = Clock().Now();
  Advance(now);
  if (!IsAlive(handle) || data == nullptr || length == 0) return -1;
  // data[0] holds the id; Control sets it for USB callers.
  switch (data[0]) {
    case kFeatureUartEnable:
      return Answer(cp2110::EncodeUartEnable(m_bUartEnabled), data, length);
    case kFeatureUartStatus: {
      cp2110::UartStatus status;  // the line here makes no errors and no breaks
      // Both levels are read at now, so they reflect the bytes sent and arrived up to this call.
      status.txFifoCount = ClampToWord(m_tx.Queued(now));
      status.rxFifoCount = ClampToWord(m_rx.Waiting(now));
      return Answer(cp2110::EncodeUartStatus(status), data, length);
    }
    case kFeatureVersion:
      return Answer(cp2110::EncodeVersion({kPartNumber, kDeviceVersion}), data, length);
    case kFeatureUartConfig: {
      cp2110::UartConfig config;
      config.baudRate = m_settings.baudRate;
      config.parity = m_settings.parity;
      config.flowControl = m_settings.flowControl;
      config.dataBits = m_settings.dataBits;
      config.stopBits = m_settings.stopBits;
      return Answer(cp2110::EncodeUartConfig(config), data, length);
    }
    default:
      return -1;
  }
}

}  // namespace dotlink::sim
