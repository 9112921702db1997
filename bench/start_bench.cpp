// SPDX-License-Identifier: GPL-3.0-or-later
// Start to the first status row: the real `dotlink --simulate FOLDER`
// program, started the way a launcher starts it (fork and exec), until its
// list has been painted with its first row ("Opening..."). The clock starts
// just before the fork; the end is noted inside the program by the
// first-row probe (LD_PRELOAD, see first_row_probe.cpp) once that paint pass
// is over. The program then goes on to the top level of the emulated
// display in real time, which is noted too (no target: the protocol alone
// takes 3 s for it: the connect probe and the top-level listing).
//
// Offscreen Qt unless QT_QPA_PLATFORM says otherwise. The program writes its
// bus activation files under a private XDG_DATA_HOME, so the user's are left
// alone.
//
//   dotlink-bench-start [runs] [dotlink binary] [probe library]
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/table_print.h"
#include "link/protocol_floor.h"

namespace {

constexpr double kFirstRowTargetMs = 300.0;
constexpr int kPatienceMs = 30'000;

long long MonotonicNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<long long>(ts.tv_sec) * 1'000'000'000LL + ts.tv_nsec;
}

struct Start {
  bool ok = false;
  double firstRowMs = 0;
  double topLevelMs = 0;
  std::string firstRow;
  std::string topLevel;
};

// Reads the probe's lines until both came, the pipe closed or the patience
// ran out.
std::string ReadProbe(int fd) {
  std::string text;
  const long long giveUp = MonotonicNs() + kPatienceMs * 1'000'000LL;
  while (text.find("top-level") == std::string::npos || text.back() != '\n') {
    const long long left = (giveUp - MonotonicNs()) / 1'000'000;
    if (left <= 0) break;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, static_cast<int>(left)) <= 0) break;
    char buffer[512];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  return text;
}

Start RunOnce(const std::string& binary, const std::string& probe,
              const std::filesystem::path& folder) {
  Start start;
  int fds[2];
  if (::pipe(fds) != 0) return start;
  const std::string display = (folder / "display").string();
  const std::string fdText = std::to_string(fds[1]);
  const long long t0 = MonotonicNs();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::setenv("LD_PRELOAD", probe.c_str(), 1);
    ::setenv("DOTLINK_BENCH_PROBE_FD", fdText.c_str(), 1);
    ::setenv("XDG_DATA_HOME", (folder / "data").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", (folder / "runtime").c_str(), 1);
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // In a sanitizer build the probe would come before the sanitizer's
    // runtime, which that runtime refuses unless told otherwise.
    ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 0);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execl(binary.c_str(), "dotlink", "--simulate", display.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(fds[1]);
  if (pid < 0) {
    ::close(fds[0]);
    return start;
  }
  const std::string text = ReadProbe(fds[0]);
  ::close(fds[0]);
  // The program ends itself after the second line; one that does not is
  // ended here.
  int status = 0;
  for (int i = 0; i < 100 && ::waitpid(pid, &status, WNOHANG) == 0; ++i) ::usleep(50'000);
  if (::waitpid(pid, &status, WNOHANG) == 0) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  }

  std::istringstream lines(text);
  std::string what;
  long long at = 0;
  while (lines >> what >> at) {
    std::string row;
    std::getline(lines, row);
    if (!row.empty() && row[0] == ' ') row.erase(0, 1);
    const double ms = static_cast<double>(at - t0) / 1e6;
    if (what == "first-row") {
      start.firstRowMs = ms;
      start.firstRow = row;
    } else if (what == "top-level") {
      start.topLevelMs = ms;
      start.topLevel = row;
    }
  }
  start.ok = start.firstRow == "Opening..." && start.topLevel == "directory";
  return start;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  const std::string binary = argc > 2 ? argv[2] : DOTLINK_BINARY;
  const std::string probe = argc > 3 ? argv[3] : DOTLINK_FIRST_ROW_PROBE;

  char folderTemplate[] = "/tmp/dotlink-bench-start-XXXXXX";
  if (::mkdtemp(folderTemplate) == nullptr) return 2;
  const std::filesystem::path folder = folderTemplate;
  std::filesystem::create_directories(folder / "display" / "U Disk" / "BOOKS");
  std::filesystem::create_directories(folder / "display" / "SD Card");
  std::filesystem::create_directories(folder / "data");
  std::filesystem::create_directories(folder / "runtime");
  ::chmod((folder / "runtime").c_str(), 0700);
  std::ofstream(folder / "display" / "U Disk" / "README.TXT") << "read me";

  std::vector<Start> starts;
  for (int i = 0; i < runs; ++i) starts.push_back(RunOnce(binary, probe, folder));
  std::filesystem::remove_all(folder);

  bool allOk = true;
  std::vector<double> firstRows;
  std::vector<double> topLevels;
  for (const Start& s : starts) {
    allOk = allOk && s.ok;
    if (!s.ok) continue;
    firstRows.push_back(s.firstRowMs);
    topLevels.push_back(s.topLevelMs);
  }
  if (firstRows.empty()) {
    std::printf("no start showed its rows (is %s built, and %s?)\n", binary.c_str(), probe.c_str());
    return 2;
  }
  const double floorMs =
      (dotlink::ExchangeFloor(3, 3) + dotlink::ChainFloor(3, 4)) / static_cast<double>(1'000'000);
  const double median = Median(firstRows);
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  const std::string title =
      std::string("start of dotlink --simulate, ") + (platform != nullptr ? platform : "offscreen");
  bench::PrintHeader({{title.c_str(), -46}, {"result", 10}, {"target", 10}});
  std::printf("| %-46s | %7.1f ms | %7.0f ms |\n", "to the first status row (median)", median,
              kFirstRowTargetMs);
  std::printf("| %-46s | %7.1f ms | %10s |\n", "to the first status row (first run)",
              starts[0].firstRowMs, "");
  std::printf("| %-46s | %7.1f ms | %7.0f ms |\n", "to the top level (median; protocol floor)",
              Median(topLevels), floorMs);
  std::printf("%zu of %d runs; first rows:", firstRows.size(), runs);
  for (double ms : firstRows) std::printf(" %.1f", ms);
  std::printf(" ms\n");
  return allOk && median <= kFirstRowTargetMs ? 0 : 1;
}
