// SPDX-License-Identifier: GPL-3.0-or-later
// What each thread of this process spent, read from /proc/self/task: time
// on a core (nanoseconds, from the scheduler's own accounting) and how often
// it went to sleep of its own accord, which is how often something had to
// wake it. Two snapshots give what happened between them.
#pragma once

#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <vector>

namespace bench {

struct ThreadTime {
  int tid = 0;
  std::string name;
  std::int64_t cpuNs = 0;      // on a core
  std::int64_t waitNs = 0;     // ready to run, waiting for a core
  std::int64_t wakeups = 0;    // voluntary context switches
  std::int64_t preempted = 0;  // involuntary context switches
};

std::vector<ThreadTime> SnapshotThreads();

// `after` minus `before`, thread by thread (a thread that started between
// them counts from zero; one that ended is left out).
std::vector<ThreadTime> ThreadDelta(const std::vector<ThreadTime>& before,
                                    const std::vector<ThreadTime>& after);

// The process's user + system time in nanoseconds (getrusage), and its
// voluntary context switches.
struct ProcessTime {
  std::int64_t cpuNs = 0;
  std::int64_t wakeups = 0;
};
ProcessTime SnapshotProcess();

// CLOCK_THREAD_CPUTIME_ID of the calling thread.
std::int64_t ThisThreadCpuNs();

}  // namespace bench
