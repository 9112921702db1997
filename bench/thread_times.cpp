// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/thread_times.h"

#include <dirent.h>

#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>

namespace bench {

namespace {

// Returns "" when the file can't be opened or is empty, as for a thread that ended meanwhile.
std::string ReadLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// Takes the first line starting with key and parses the number after it, atoll skipping the blanks
// before it; 0 when no line matches or the file can't be read.
std::int64_t StatusField(const std::string& path, const std::string& key) {
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.compare(0, key.size(), key) == 0) return std::atoll(line.c_str() + key.size());
  }
  return 0;
}

}  // namespace

std::vector<ThreadTime> SnapshotThreads() {
  std::vector<ThreadTime> threads;
  DIR* dir = ::opendir("/proc/self/task");
  if (dir == nullptr) return threads;
  while (const dirent* entry = ::readdir(dir)) {
    // Only numeric entries are thread ids; this skips "." and "..".
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    const std::string task = std::string("/proc/self/task/") + entry->d_name;
    ThreadTime t;
    t.tid = std::atoi(entry->d_name);
    t.name = ReadLine(task + "/comm");
    // schedstat: time on a core, time waiting to run, number of slices.
    std::istringstream(ReadLine(task + "/schedstat")) >> t.cpuNs >> t.waitNs;
    t.wakeups = StatusField(task + "/status", "voluntary_ctxt_switches:");
    t.preempted = StatusField(task + "/status", "nonvoluntary_ctxt_switches:");
    threads.push_back(t);
  }
  ::closedir(dir);
  return threads;
}

std::vector<ThreadTime> ThreadDelta(const std::vector<ThreadTime>& before,
                                    const std::vector<ThreadTime>& after) {
  std::vector<ThreadTime> delta;
  for (const ThreadTime& a : after) {
    ThreadTime d = a;
    for (const ThreadTime& b : before) {
      // Threads are matched by tid with a scan of `before` for each entry of `after`, so d keeps
      // a's full counts when no tid matches.
      if (b.tid != a.tid) continue;
      d.cpuNs -= b.cpuNs;
      d.waitNs -= b.waitNs;
      d.wakeups -= b.wakeups;
      d.preempted -= b.preempted;
    }
    delta.push_back(d);
  }
  return delta;
}

ProcessTime SnapshotProcess() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto ns = [](const timeval& tv) {
    // Seconds and microseconds to nanoseconds: 2 s and 500 us give 2,000,500,000.
    return static_cast<std::int64_t>(tv.tv_sec) * 1'000'000'000 +
           static_cast<std::int64_t>(tv.tv_usec) * 1000;
  };
  // Fields in declaration order: cpuNs from user plus system time, wakeups from ru_nvcsw.
  return {ns(usage.ru_utime) + ns(usage.ru_stime), usage.ru_nvcsw};
}

std::int64_t ThisThreadCpuNs() {
  timespec ts{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  // For 1 s and 250 ns this gives 1,000,000,250.
  return static_cast<std::int64_t>(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

}  // namespace bench
