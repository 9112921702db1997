// SPDX-License-Identifier: GPL-3.0-or-later
// A screen-reader user browsing a library on the display, in the window:
// how long each "enter a directory" keeps them waiting, with the window
// listing ahead and without.
//
// The U Disk holds 5 folders, each with 4, each of those with 3, each of
// those with 3 books. The user gives 20 commands that enter a directory,
// one after the other. In each directory shown the focus arrives on row 0;
// the user skims down to the folder they want with one arrow press every
// 150 ms (each row heard only in part, so the focus never rests 300 ms on
// the way), rests on it, and presses Enter 3 s after the rows appeared. The
// folder comes from a fixed pseudo-random sequence among the directory's
// sub-folders not entered yet; where none is left, the user goes back up
// with Backspace after the same 3 s (not one of the 20, but its wait is
// measured too) and picks again. A second, harder user rests on row 0 for
// 1 s before skimming: the window lists ahead from row 0 then, and a
// listing on the wire cannot be abandoned for the one the user moves on to.
//
// Measured per command, from the key to the new directory's rows shown (the
// path box names it and row 0 is no longer "Opening..."): the share of the
// 20 shown within 50 ms, the longest wait of any command (target: one
// listing plus its own), every directory the display was asked to list
// (target: none twice) and the listings asked ahead a minute of reading.
// Each user runs with listing ahead off (the figures before it) and on.
//
// Virtual time by default (a few seconds): the worker's listings and the
// user's reading share one stepped clock, and the rest timer is ticked when
// the clock reaches the end of a rest, as the tests do. `--real-time`: the
// real clock and Qt's timers (about ten minutes for the four sessions).
// `--commands` prints every command, `--seed N` picks other folders.
// Exits 1 when the first user with listing ahead misses a target.
#include <QApplication>
#include <QTreeWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "base/clock.h"
#include "bench/stepped_clock.h"
#include "bench/table_print.h"
#include "hiduart/hid_device.h"
#include "sim/emulated_bridges.h"
#include "tests/ui/dialog_test_port.h"
#include "tests/ui/pump_events.h"
#include "ui/dialog/dialog_resources.h"
#include "ui/dialog/dotlink_dlg.h"
#include "worker/event.h"

namespace {

using dotlink::Ms;
using dotlink::TimeNs;

constexpr int kEnterCommands = 20;
constexpr TimeNs kArrowEvery = Ms(150);
constexpr TimeNs kReading = Ms(3000);
constexpr TimeNs kAtOnce = Ms(50);
constexpr double kAtOnceTarget = 0.8;
// Every session makes the same picks, so each walks the same path
// (`--seed N` for another).
constexpr unsigned kPickSeed = 20261218;
// Longer than any command may take; the session fails past it.
constexpr TimeNs kPatience = Ms(60'000);

struct User {
  const char* name;
  // The first arrow press, after the rows appeared.
  TimeNs firstPress;
};
constexpr User kUsers[] = {
    {"skims at once", kArrowEvery},
    {"rests 1 s on row 0", Ms(1000)},
};

// The library: 5 x 4 x 3 folders, books in the last.
void FillLibrary(dotlink::sim::CMemoryStorage& disk) {
  static const char* const kTop[] = {"BOOKS", "MAGAZINE", "MUSIC", "NEWS", "SCHOOL"};
  for (const char* top : kTop) {
    for (int shelf = 1; shelf <= 4; ++shelf) {
      for (int volume = 1; volume <= 3; ++volume) {
        for (int chapter = 1; chapter <= 3; ++chapter) {
          char path[64];
          std::snprintf(path, sizeof path, "\\%s\\SHELF%d\\VOL%d\\CHAP%d.BRL", top, shelf, volume,
                        chapter);
          disk.AddFile(path, "chapter");
        }
      }
    }
  }
}

// Where the user's time comes from.
class CTimeline {
 public:
  virtual ~CTimeline() = default;
  virtual TimeNs Now() = 0;
  // Runs the window and the worker until the clock reads `at`, for the
  // user's next step.
  virtual bool RunUntil(TimeNs at) = 0;
  // Until `done` holds; false when it does not within kPatience.
  virtual bool RunUntilTrue(const std::function<bool()>& done) = 0;
};

// The stepped clock: the script moves it from one thing due to the next,
// once the window and the worker can go no further without it. The rest
// timer is ticked when the clock reaches the end of a rest, since Qt's
// timer runs on real time.
class CVirtualTimeline final : public CTimeline {
 public:
  CVirtualTimeline(bench::CSteppedClock& clock, CDotlinkDlg& dialog)
      : m_clock(clock), m_dialog(dialog) {
    // After the window's own handler: the rest starts where the window
    // starts its timer, on a move while it is idle.
    m_focusWatch = QObject::connect(Port(dialog).List(), &QTreeWidget::currentItemChanged, [this] {
      if (!Port(m_dialog).IsBusy()) m_focusMovedAt = m_clock.Now();
    });
  }
  // The window outlives it, and its list still moves as it closes.
  ~CVirtualTimeline() override { QObject::disconnect(m_focusWatch); }

  TimeNs Now() override { return m_clock.Now(); }
  bool RunUntil(TimeNs at) override { return Run(at, nullptr); }
  bool RunUntilTrue(const std::function<bool()>& done) override {
    return Run(m_clock.Now() + kPatience, &done);
  }

 private:
  bool Run(TimeNs until, const std::function<bool()>* done) {
    for (;;) {
      if (!Settle()) return false;
      if (done != nullptr && (*done)()) return true;
      const TimeNs tick = Port(m_dialog).IsTimerRunning(kListAheadTimer)
                              ? m_focusMovedAt + Ms(kListAheadRestMs)
                              : dotlink::kNoDeadline;
      const TimeNs next = std::min(m_clock.Look().next, tick);
      if (done != nullptr && next > until) return false;
      if (done == nullptr && next >= until) {
        // The user goes first at a tie: on the real clock whatever the
        // window does at a round time (a listing that ends with a rest of
        // exactly 300 ms and 2.25 s) comes a few milliseconds late.
        // What is due now runs once the user's step has been taken.
        m_clock.MoveTo(until);
        return true;
      }
      m_clock.MoveTo(next);
      if (next == tick) {
        // A window that takes the rest as not over yet measured it from
        // another move than this script did: the figures would be wrong.
        if (tick == m_lastTick) return false;
        m_lastTick = tick;
        Port(m_dialog).OnTimer(kListAheadTimer);
      }
    }
  }

  // The window has handled all it was sent, and the worker sleeps until a
  // later time or has nothing to do.
  bool Quiet() {
    const bench::CSteppedClock::Sleepers sleepers = m_clock.Look();
    const bool windowQuiet = !Port(m_dialog).IsBusy() && !Port(m_dialog).ListingAhead();
    return !sleepers.waking && (sleepers.count > 0 || windowQuiet);
  }

  // Until everything that can happen at this time has happened. A result
  // posted just before the worker went to sleep reaches the window through
  // two passes of its loop (the wake-up, then the event).
  bool Settle() {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int quietPasses = 0;
    while (quietPasses < 3) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      if (Quiet()) {
        ++quietPasses;
        continue;
      }
      quietPasses = 0;
      if (std::chrono::steady_clock::now() > giveUp) return false;
      m_clock.AwaitChange(std::chrono::microseconds(200));
    }
    return true;
  }

  bench::CSteppedClock& m_clock;
  CDotlinkDlg& m_dialog;
  QMetaObject::Connection m_focusWatch;
  TimeNs m_focusMovedAt = 0;
  TimeNs m_lastTick = -1;
};

// The real clock: the window's own timers run, the script waits as a user
// does.
class CRealTimeline final : public CTimeline {
 public:
  TimeNs Now() override { return dotlink::Clock().Now(); }
  bool RunUntil(TimeNs at) override {
    while (Now() < at) {
      QCoreApplication::processEvents(QEventLoop::AllEvents);
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
  }
  bool RunUntilTrue(const std::function<bool()>& done) override {
    return test_support::PumpUntil(done, std::chrono::milliseconds(kPatience / Ms(1)));
  }
};

// How a command's directory came to be shown.
enum class EHow { Kept, Ahead, Own, OwnAfterAhead };

const char* HowText(EHow how) {
  switch (how) {
    case EHow::Kept:
      return "kept";
    case EHow::Ahead:
      return "its listing ahead";
    case EHow::Own:
      return "listed";
    case EHow::OwnAfterAhead:
      return "listed after one ahead";
  }
  return "";
}

struct Command {
  bool back = false;
  std::string directory;
  int row = 0;
  TimeNs wait = 0;
  EHow how = EHow::Own;
  std::string waitedFor;  // the listing ahead on the wire at the key
};

struct Session {
  const User* user = nullptr;
  bool listAhead = false;
  bool ok = false;
  std::vector<Command> commands;
  std::vector<std::string> listings;  // asked of the display, in order
  TimeNs duration = 0;
};

// The directory above `path` ("\U Disk\BOOKS\" -> "\U Disk\").
std::string Parent(const std::string& path) {
  const std::size_t slash = path.find_last_of('\\', path.size() - 2);
  return path.substr(0, slash + 1);
}

bool Shown(const CDotlinkDlg& dialog, const std::string& directory) {
  const CDotlinkDlgTestPort port = Port(dialog);
  return port.PathBoxText() == directory && port.List()->topLevelItemCount() > 0 &&
         port.RowKind(0) != kStatusOpening;
}

// The folders of the directory shown that the user has not entered.
std::vector<int> FoldersLeft(const CDotlinkDlg& dialog, const std::set<std::string>& entered) {
  const CDotlinkDlgTestPort port = Port(dialog);
  std::vector<int> rows;
  for (int row = 0; row < port.List()->topLevelItemCount(); ++row) {
    const std::string name = port.RowName(row);
    if (port.RowKind(row) == kKindDirectory && name != ".." &&
        !entered.contains(port.PathBoxText() + name + "\\")) {
      rows.push_back(row);
    }
  }
  return rows;
}

// The user's commands, from the U Disk shown at the timeline's Now().
bool Browse(CDotlinkDlg& dialog, CTimeline& time, const User& user, unsigned seed,
            Session& session) {
  std::minstd_rand pick(seed);
  std::set<std::string> entered;
  const TimeNs start = time.Now();
  TimeNs shownAt = start;
  int enters = 0;
  while (enters < kEnterCommands) {
    const std::vector<int> left = FoldersLeft(dialog, entered);
    const std::string here = Port(dialog).PathBoxText();
    Command command;
    if (left.empty()) {
      command.back = true;
      command.directory = Parent(here);
    } else {
      command.row = left[pick() % left.size()];
      command.directory = here + Port(dialog).RowName(command.row) + "\\";
      // Skimming: the focus passes each row on the way.
      TimeNs at = shownAt + user.firstPress;
      for (int row = 1; row <= command.row; ++row, at += kArrowEvery) {
        if (!time.RunUntil(at)) return false;
        QTreeWidget* list = Port(dialog).List();
        list->setCurrentItem(list->topLevelItem(row));
      }
    }
    if (!time.RunUntil(shownAt + kReading)) return false;
    // With the window idle, at most the listing ahead is out.
    const bool ahead = Port(dialog).ListingAhead();
    const std::string out = ahead ? Port(dialog).RequestPath() : std::string();
    const TimeNs keyAt = time.Now();
    if (command.back) {
      Port(dialog).GoBack();
    } else {
      Port(dialog).OpenRow(command.row);
      entered.insert(command.directory);
      ++enters;
    }
    const bool atOnce = Shown(dialog, command.directory);
    if (!atOnce && !time.RunUntilTrue([&] { return Shown(dialog, command.directory); })) {
      std::printf("%s was never shown\n", command.directory.c_str());
      return false;
    }
    shownAt = time.Now();
    command.wait = shownAt - keyAt;
    if (atOnce) {
      command.how = EHow::Kept;
    } else if (ahead && out == command.directory) {
      command.how = EHow::Ahead;
    } else {
      command.how = ahead ? EHow::OwnAfterAhead : EHow::Own;
      command.waitedFor = out;
    }
    session.commands.push_back(command);
  }
  session.duration = shownAt - start;
  return true;
}

// One session on a display and a window of its own: connected, in the
// U Disk, then the user's commands.
Session RunSession(bool realTime, const User& user, bool listAhead, unsigned seed) {
  Session session;
  session.user = &user;
  session.listAhead = listAhead;
  dotlink::sim::CEmulatedBridges bridges;
  dotlink::sim::CEmulatedBridge& display = bridges.AddBridge();
  FillLibrary(display.UseMemoryStorage(dotlink::sim::StorageId::UDisk));
  dotlink::SetHidBackend(&bridges);
  bench::CSteppedClock stepped;
  stepped.SetFree(true);
  std::unique_ptr<dotlink::CScopedClock> scopedClock;
  if (!realTime) scopedClock = std::make_unique<dotlink::CScopedClock>(stepped);
  {
    CDotlinkDlg dialog;
    std::unique_ptr<CTimeline> time;
    if (realTime) {
      time = std::make_unique<CRealTimeline>();
    } else {
      time = std::make_unique<CVirtualTimeline>(stepped, dialog);
    }
    dialog.show();
    Port(dialog).SetListAhead(listAhead);
    Port(dialog).OnInitDialog();
    const auto patience = std::chrono::seconds(30);
    if (test_support::PumpUntil([&] { return Shown(dialog, "\\") && !Port(dialog).IsBusy(); },
                                patience)) {
      Port(dialog).OpenRow(0);  // U Disk
      if (test_support::PumpUntil([&] { return Shown(dialog, "\\U Disk\\"); }, patience)) {
        const std::size_t before = display.Counters().listings.size();
        stepped.SetFree(false);
        session.ok = Browse(dialog, *time, user, seed, session);
        stepped.SetFree(true);
        const std::vector<std::string> all = display.Counters().listings;
        session.listings.assign(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
      }
    }
  }
  dotlink::SetHidBackend(nullptr);
  return session;
}

// What a session comes to.
struct Figures {
  int enters = 0;
  int enteredAtOnce = 0;
  TimeNs longest = 0;
  TimeNs longestBack = 0;
  std::size_t listedTwice = 0;
  std::size_t ahead = 0;  // listings the window asked while the user read
  double aheadPerMinute = 0;
  std::size_t unused = 0;  // listings of directories the user never entered
};

Figures Sum(const Session& session) {
  Figures figures;
  TimeNs waited = 0;
  std::size_t ownListings = 0;
  for (const Command& command : session.commands) {
    waited += command.wait;
    figures.longest = std::max(figures.longest, command.wait);
    if (command.back) {
      figures.longestBack = std::max(figures.longestBack, command.wait);
    } else {
      ++figures.enters;
      if (command.wait <= kAtOnce) ++figures.enteredAtOnce;
    }
    if (command.how == EHow::Own || command.how == EHow::OwnAfterAhead) ++ownListings;
  }
  std::set<std::string> entered;
  for (const Command& command : session.commands) {
    // "\U Disk\BOOKS\" as the display records it: "U Disk\BOOKS".
    entered.insert(command.directory.substr(1, command.directory.size() - 2));
  }
  std::map<std::string, int> times;
  for (const std::string& listing : session.listings) {
    if (++times[listing] == 2) ++figures.listedTwice;
    if (!entered.contains(listing)) ++figures.unused;
  }
  figures.ahead = session.listings.size() - std::min(ownListings, session.listings.size());
  const double readingMinutes = static_cast<double>(session.duration - waited) / 60e9;
  if (readingMinutes > 0)
    figures.aheadPerMinute = static_cast<double>(figures.ahead) / readingMinutes;
  return figures;
}

double Seconds(TimeNs t) { return static_cast<double>(t) / 1e9; }

void PrintCommands(const Session& session) {
  std::printf("\n%s, listing ahead %s:\n\n", session.user->name, session.listAhead ? "on" : "off");
  bench::PrintHeader(
      {{"#", 3}, {"command", -9}, {"directory", -30}, {"wait s", 7}, {"shown from", -40}});
  int number = 0;
  for (const Command& command : session.commands) {
    std::string how = HowText(command.how);
    if (!command.waitedFor.empty()) how += " (" + command.waitedFor + ")";
    std::printf("| %3d | %-9s | %-30s | %7.3f | %-40s |\n", ++number,
                command.back ? "Backspace" : "Enter", command.directory.c_str(),
                Seconds(command.wait), how.c_str());
  }
  std::printf("\nlisted:");
  for (const std::string& listing : session.listings) std::printf(" %s;", listing.c_str());
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  bool realTime = false;
  bool listCommands = false;
  unsigned seed = kPickSeed;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--real-time") == 0) {
      realTime = true;
    } else if (std::strcmp(argv[i], "--commands") == 0) {
      listCommands = true;
    } else if (std::strcmp(argv[i], "--seed") == 0 && i + 1 < argc) {
      seed = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
    } else {
      std::printf("usage: %s [--real-time] [--commands] [--seed N]\n", argv[0]);
      return 2;
    }
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);

  std::vector<Session> sessions;
  for (const User& user : kUsers) {
    for (const bool listAhead : {false, true}) {
      sessions.push_back(RunSession(realTime, user, listAhead, seed));
      if (!sessions.back().ok) {
        std::printf("%s, listing ahead %s: the session did not run through\n", user.name,
                    listAhead ? "on" : "off");
        return 2;
      }
    }
  }
  if (listCommands) {
    for (const Session& session : sessions) PrintCommands(session);
    std::printf("\n");
  }

  // Without listing ahead every Enter waits for exactly its own listing:
  // the longest of those is one listing on this display and clock.
  TimeNs oneListing = 0;
  for (const Session& session : sessions) {
    if (!session.listAhead) oneListing = std::max(oneListing, Sum(session).longest);
  }
  // Real time carries the window's and the machine's own delays, as the
  // other real-time benchmarks allow them.
  const TimeNs longestTarget =
      realTime ? static_cast<TimeNs>(2.04 * static_cast<double>(oneListing)) : 2 * oneListing;

  std::printf("browsing %d directories (%s); one listing: %.3f s\n\n", kEnterCommands,
              realTime ? "real time" : "virtual time", Seconds(oneListing));
  bench::PrintHeader({{"user", -19},
                      {"ahead", -5},
                      {"shown <= 50 ms", 14},
                      {"longest wait s", 14},
                      {"Backspace s", 11},
                      {"listings", 8},
                      {"twice", 5},
                      {"unused", 6},
                      {"ahead/min", 9},
                      {"session s", 9}});
  bool missed = false;
  for (const Session& session : sessions) {
    const Figures f = Sum(session);
    const double share = static_cast<double>(f.enteredAtOnce) / f.enters;
    std::printf(
        "| %-19s | %-5s | %4d %% (%2d/%d) | %14.3f | %11.3f | %8zu | %5zu | %6zu | %9.1f | %9.1f "
        "|\n",
        session.user->name, session.listAhead ? "on" : "off", static_cast<int>(share * 100 + 0.5),
        f.enteredAtOnce, f.enters, Seconds(f.longest), Seconds(f.longestBack),
        session.listings.size(), f.listedTwice, f.unused, f.aheadPerMinute,
        Seconds(session.duration));
    if (session.user == &kUsers[0] && session.listAhead) {
      missed = share < kAtOnceTarget || f.longest > longestTarget || f.listedTwice != 0;
    }
  }
  std::printf(
      "\ntargets, %s with listing ahead: shown <= 50 ms >= %.0f %% of the Enters, longest wait <= "
      "%.3f s (one listing plus its own), no directory listed twice: %s\n",
      kUsers[0].name, kAtOnceTarget * 100, Seconds(longestTarget), missed ? "MISS" : "met");
  return missed ? 1 : 0;
}
