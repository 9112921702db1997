// SPDX-License-Identifier: GPL-3.0-or-later
// How much holding the program up a paste of 512 KiB and a copy of
// 1 MiB - 4 bytes survive, and what a retry costs, through the device worker
// against the emulated display.
//
// The program is held (its thread descheduled, stopped, waiting for a page)
// at one place of the transfer while the line and the display go on. Two
// limits decide what that breaks: the display ends a request after 20 ms of
// silence on the line and stores what came, and the system keeps at most 64
// input reports of a reply (about 64 ms of it) for a reader that is away.
// The worker stops a request, or takes a reply as possibly incomplete, a
// little before either limit, and makes the try again.
//
// The first table steps the hold-up's length by 1 ms at each place, in
// virtual time: the longest hold-up that passes without a retry, the first
// that is retried, and how near the limits the longest one came (the line's
// longest silence inside the content, the most reports taken in one go).
// Every transfer must end whole: a paste stored as it was sent, a copy
// equal to the file; a retry must come before the system drops a report.
//
// The second table puts one hold-up that forces one retry beside the same
// transfer unheld. Virtual time gives the protocol's own figure, exactly;
// the program's work adds nothing to it there. `--real-time` runs that table
// on the real clock as well (about five minutes), to show that it agrees.
//
//   dotlink-bench-hold-up [--real-time]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/clock.h"
#include "bench/bench_rig.h"
#include "bench/scratch_folder.h"
#include "bench/table_print.h"
#include "bench/transfer_files.h"
#include "link/command_codes.h"
#include "link/protocol.h"
#include "sim/pattern_content.h"

namespace {

using bench::kCopySize;
using bench::kPasteName;
using bench::kPasteSize;
using dotlink::Ms;
using dotlink::TimeNs;
using dotlink::sim::HoldUp;
using dotlink::sim::StorageId;

// A paste's request: code, length byte, path ("\PASTE.BIN"), content.
constexpr std::uint64_t kPasteContentStart = 3 + 1 + 1 + sizeof kPasteName - 1;
constexpr std::uint64_t kPasteBytes = kPasteContentStart + kPasteSize;
// A copy's reply: acknowledgement, then the content.
constexpr std::uint64_t kCopyReplyBytes = 3 + kCopySize;

// Hold-ups are stepped up to this length at most.
constexpr TimeNs kLongestStep = Ms(200);

int g_failures = 0;
// One line per transport and place, printed after the tables.
std::vector<std::string> g_summary;

using Bytes = std::vector<std::uint8_t>;

struct Place {
  const char* name;
  bool paste;
  int pair;
  bool inReply;
  std::uint64_t atByte;
};

// A paste's content fills the bridge's 480-byte send buffer (about 21 ms of
// line) only after its first reports; from then on it stays full.
const Place kPlaces[] = {
    {"paste, early content", true, CMD_WRITE_UDISK, false, kPasteContentStart + 130},
    {"paste, last report (buffer full)", true, CMD_WRITE_UDISK, false, kPasteBytes - 10},
    {"copy, first report of the reply", false, CMD_UDISK_READ_RESULT, true, 0},
    {"copy, middle of the reply", false, CMD_UDISK_READ_RESULT, true, kCopyReplyBytes / 2},
};

struct Outcome {
  bench::RequestRun request;
  bool whole = false;  // what the display stores or the worker hands out is the file
  int holdUpsDone = 0;
};

struct Files {
  std::string localPaste;
  Bytes pasteContent;
  Bytes copyContent;
};

HoldUp HoldAt(const Place& place, TimeNs length) {
  HoldUp hold;
  hold.pair = place.pair;
  hold.inReply = place.inReply;
  hold.atByte = place.atByte;
  hold.length = length;
  hold.times = 1;
  return hold;
}

// One transfer on a rig of its own, on the clock given (null: the real
// one), with `hold` set before it (pair -1: none); a fresh rig leaves
// nothing of one run to the next.
Outcome RunOnce(dotlink::IClock* clock, const Files& files, bool paste, const HoldUp& hold,
                dotlink::ETransport transport = dotlink::ETransport::Hidraw) {
  bench::CBenchRig rig(transport, clock, bench::EHidBackend::Measuring);
  dotlink::sim::CEmulatedBridge& display = rig.Display();
  display.UseMemoryStorage(StorageId::UDisk).AddFile(bench::kCopyWirePath, files.copyContent);
  display.UseMemoryStorage(StorageId::SdCard);
  const bench::RequestRun opened = rig.Start() ? rig.Request(WM_DEV_OPEN) : bench::RequestRun();
  if (!opened.answered || opened.value != 0) {
    std::fprintf(stderr, "the emulated display did not connect\n");
    std::exit(2);
  }
  display.SetHoldUp(hold);
  Outcome o;
  o.request = paste ? rig.Request(WM_DEV_PASTE, reinterpret_cast<WPARAM>(files.localPaste.c_str()),
                                  reinterpret_cast<LPARAM>(bench::kPasteFolder))
                    : rig.Request(WM_DEV_COPY, reinterpret_cast<WPARAM>(bench::kCopyPath));
  o.holdUpsDone = display.HoldUpsDone();
  if (!o.request.answered) return o;
  if (paste) {
    Bytes stored;
    o.whole = o.request.value == dotlink::kWriteStored &&
              display.ReadStoredFile(StorageId::UDisk, std::string("\\") + kPasteName, &stored) &&
              stored == files.pasteContent;
  } else {
    o.whole = o.request.value == static_cast<std::int32_t>(kCopyReplyBytes) &&
              std::memcmp(rig.Worker().m_pBuffer + 3, files.copyContent.data(),
                          files.copyContent.size()) == 0;
  }
  return o;
}

// Steps the hold-up at `place` by 1 ms until it is retried and, for a
// reply, until the system drops reports too.
void Tolerance(const Files& files, const Place& place) {
  dotlink::CVirtualClock clock;
  TimeNs longestWhole = 0;  // the longest without a retry
  TimeNs firstRetried = 0;
  TimeNs firstDropped = 0;
  bench::StreamMargins nearest;
  bool ok = true;
  for (TimeNs length = Ms(1); length <= kLongestStep; length += Ms(1)) {
    const Outcome o = RunOnce(&clock, files, place.paste, HoldAt(place, length));
    if (o.holdUpsDone != 1 || !o.whole) {
      std::printf("  %s, held %lld ms: %s (value %d, tries held up %u)\n", place.name,
                  static_cast<long long>(length / Ms(1)),
                  o.holdUpsDone != 1 ? "the hold-up never happened" : "NOT WHOLE", o.request.value,
                  o.request.heldUpTries);
      ok = false;
    }
    if (o.request.heldUpTries == 0) {
      // Every hold-up shorter than the first one retried must pass.
      if (firstRetried != 0) ok = false;
      longestWhole = length;
      nearest = o.request.margins;
    } else if (firstRetried == 0) {
      firstRetried = length;
    }
    if (o.request.droppedReports != 0 && firstDropped == 0) {
      firstDropped = length;
      // Reports lost in a try that was not made again: a file with a hole.
      if (o.request.heldUpTries == 0) ok = false;
    }
    if (firstRetried != 0 && (place.paste || firstDropped != 0)) break;
  }
  if (!ok) ++g_failures;
  const auto ms = [](TimeNs t) { return static_cast<long long>(t / Ms(1)); };
  // "18 ms", "> 200 ms" when no step reached it, "-" where it does not apply.
  const auto step = [&](TimeNs found, bool applies) {
    if (!applies) return std::string("-");
    if (found == 0) return "> " + std::to_string(ms(kLongestStep)) + " ms";
    return std::to_string(ms(found)) + " ms";
  };
  const std::string retried = step(firstRetried, true);
  const std::string dropped = step(firstDropped, !place.paste);
  char near[32];
  if (place.paste) {
    std::snprintf(near, sizeof near, "line silent %.1f ms", nearest.longestSilenceNs / 1e6);
  } else {
    std::snprintf(near, sizeof near, "%lld reports in a go",
                  static_cast<long long>(nearest.mostReportsInARow));
  }
  std::printf("| %-33s | %10lld ms | %10s | %10s | %-22s | %-4s |\n", place.name, ms(longestWhole),
              retried.c_str(), dropped.c_str(), near, ok ? "ok" : "FAIL");
  g_summary.push_back("longest hold-up without a retry: hidraw " + std::string(place.name) + " " +
                      std::to_string(ms(longestWhole)) + " ms");
}

// Over the USB transport the host controller carries seconds: the longest
// hold-up without a retry, to 1 ms, found by halving between 1 ms and
// kUsbLongest (every transfer must still end whole, and the one 1 ms longer
// must be retried).
constexpr TimeNs kUsbLongest = Ms(2000);

void UsbTolerance(const Files& files, const Place& place) {
  dotlink::CVirtualClock clock;
  bool ok = true;
  const auto run = [&](TimeNs length) {
    const Outcome o =
        RunOnce(&clock, files, place.paste, HoldAt(place, length), dotlink::ETransport::Usb);
    if (o.holdUpsDone != 1 || !o.whole) ok = false;
    return o.request.heldUpTries == 0;
  };
  TimeNs whole = 0;  // the longest known to pass
  TimeNs retried = kUsbLongest + Ms(1);
  if (run(kUsbLongest)) {
    whole = kUsbLongest;
  } else {
    while (retried - whole > Ms(1)) {
      const TimeNs middle = (whole + retried) / Ms(2) * Ms(1);
      (run(middle) ? whole : retried) = middle;
    }
  }
  if (!ok) ++g_failures;
  const long long ms = static_cast<long long>(whole / Ms(1));
  g_summary.push_back("longest hold-up without a retry: usb " + std::string(place.name) + " " +
                      (whole == kUsbLongest ? ">= " : "") + std::to_string(ms) + " ms" +
                      (ok ? "" : " FAIL"));
}

// The unheld transfer, then each case held once 100 ms (longer than any
// place survives), on `clock`.
void RetryCost(dotlink::IClock* clock, const Files& files) {
  bench::PrintHeader(
      {{clock != nullptr ? "held once 100 ms (virtual time)" : "held once 100 ms (real time)", -44},
       {"unheld s", 9},
       {"held s", 9},
       {"cost s", 9},
       {"held/unheld", 11},
       {"retries", 7},
       {"", -4}});
  constexpr TimeNs kHold = Ms(100);
  const struct {
    const char* name;
    const Place& place;
  } cases[] = {
      {"paste 512 KiB, early content", kPlaces[0]},
      {"paste 512 KiB, last report", kPlaces[1]},
      {"copy 1 MiB - 4 bytes, middle of the reply", kPlaces[3]},
  };
  TimeNs unheld[2] = {0, 0};  // paste, copy
  for (const bool paste : {true, false}) {
    const Outcome o = RunOnce(clock, files, paste, HoldUp());
    if (!o.whole || o.request.heldUpTries != 0) ++g_failures;
    unheld[paste ? 0 : 1] = o.request.duration;
  }
  for (const auto& c : cases) {
    const Outcome o = RunOnce(clock, files, c.place.paste, HoldAt(c.place, kHold));
    const TimeNs base = unheld[c.place.paste ? 0 : 1];
    const bool ok = o.whole && o.request.heldUpTries == 1 && o.holdUpsDone == 1;
    if (!ok) ++g_failures;
    std::printf("| %-44s | %9.3f | %9.3f | %9.3f | %11.3f | %7u | %-4s |\n", c.name, base / 1e9,
                o.request.duration / 1e9, (o.request.duration - base) / 1e9,
                static_cast<double>(o.request.duration) / static_cast<double>(base),
                o.request.heldUpTries, ok ? "ok" : "FAIL");
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  bool realTime = false;
  if (argc == 2 && std::strcmp(argv[1], "--real-time") == 0) {
    realTime = true;
  } else if (argc != 1) {
    std::fprintf(stderr, "usage: dotlink-bench-hold-up [--real-time]\n");
    return 2;
  }
  const bench::CScratchFolder folder("dotlink-bench-hold-");
  Files files;
  files.pasteContent = dotlink::sim::PatternContent(kPasteSize);
  files.copyContent = dotlink::sim::PatternContent(kCopySize);
  files.localPaste = folder.WriteFile(kPasteName, files.pasteContent);
  if (files.localPaste.empty()) return 2;

  bench::PrintHeader({{"held once at (virtual time)", -33},
                      {"longest whole", 13},
                      {"retried", 10},
                      {"drops from", 10},
                      {"nearest the limit", -22},
                      {"", -4}});
  for (const Place& place : kPlaces) Tolerance(files, place);
  std::printf(
      "longest whole: the longest hold-up, in 1 ms steps, after which the first try stood; "
      "retried: the\n  shortest that made the worker try again; drops from: the shortest after "
      "which the system's\n  queue dropped reports of the reply; nearest the limit: at the "
      "longest whole, the line's\n  longest silence inside the content (the display ends a "
      "request after %u ms) or the most\n  reports taken without the queue seen empty (it "
      "holds %zu). FAIL: a transfer\n  that did not end whole, a hold-up that never happened, "
      "or reports dropped in a try not made again.\n\n",
      dotlink::kRequestIdleGapMs, dotlink::kSystemInputQueueReports);

  for (const Place& place : kPlaces) UsbTolerance(files, place);
  for (const std::string& line : g_summary) std::printf("%s\n", line.c_str());
  std::printf(
      "  (virtual time; over usb up to 2000 ms, by halving to 1 ms; the code's paced bytes are "
      "paced by the\n  program itself on either transport, so the display's patience sets "
      "that limit)\n\n");

  dotlink::CVirtualClock clock;
  RetryCost(&clock, files);
  if (realTime) RetryCost(nullptr, files);
  std::printf(
      "cost: held minus unheld; a hold-up inside a reply adds no time of its own (the line "
      "goes on meanwhile\n  and the reply ends when it would have); retries: tries the worker "
      "found held up\n");
  return g_failures == 0 ? 0 : 1;
}
