// SPDX-License-Identifier: GPL-3.0-or-later
// Real-time scheduling for the device worker, asked of RealtimeKit.
//
// The display ends a write request after 20 ms of silence on the line, and
// the kernel keeps at most 64 input reports (about 64 ms of a reply) per
// hidraw node, so a worker that a busy machine holds up for tens of
// milliseconds can cut a file. The worker therefore asks RealtimeKit
// (org.freedesktop.RealtimeKit1 on the system bus) to run it SCHED_RR at a
// low priority, as audio servers do. Where there is no RealtimeKit, or it
// says no, the worker runs as before; nothing here can fail a request.
//
// RealtimeKit grants only to a process whose RLIMIT_RTTIME is at most its
// RTTimeUSecMax. The limit is process-wide: the hard limit becomes
// min(RTTimeUSecMax, 200 ms, the hard limit before), the soft limit half of
// that. A real-time thread that runs that long without blocking gets SIGXCPU
// at the soft limit and SIGKILL at the hard one. The worker blocks at least
// every few milliseconds (each read of the bridge waits), so neither should
// ever come; should it spin all the same, a SIGXCPU handler installed here
// (only where SIGXCPU still has its default action) puts every thread granted
// here back to SCHED_OTHER, and the process goes on instead of being killed.
#pragma once

#include <cstdint>
#include <string>

namespace dotlink {

enum class ERealtime {
  NotAsked,      // no thread has asked yet
  Granted,       // the thread runs SCHED_RR at `priority`
  NotAvailable,  // no system bus, no RealtimeKit, no answer in time, no room
  Refused,       // RealtimeKit answered the request with an error
};

struct RealtimeScheduling {
  ERealtime state = ERealtime::NotAsked;
  int priority = 0;    // with Granted
  std::string reason;  // otherwise: a few English words for --verbose
};

// The priority asked for, when RealtimeKit allows it: the lowest real-time
// one. It is above every ordinary thread, which is all the worker needs,
// and below the audio servers' threads, so the screen reader's speech is
// never held up by a transfer.
constexpr int kRealtimePriority = 1;
// The most RLIMIT_RTTIME this asks for (microseconds), hard and soft.
constexpr std::int64_t kRealtimeHardLimitUs = 200'000;
// How long each D-Bus call may take (libdbus measures it, in real time).
constexpr int kRealtimeCallTimeoutMs = 250;

// "unix:path=..." of the system bus: DBUS_SYSTEM_BUS_ADDRESS when it is set,
// otherwise the standard socket.
std::string SystemBusAddress();

// Asks RealtimeKit on the bus at `busAddress` to make the calling thread
// real-time, over a private connection opened and closed here: the bus's
// Hello, RealtimeKit's two limits, the request. Takes at most four calls'
// time-outs.
RealtimeScheduling MakeCallingThreadRealtime(const std::string& busAddress,
                                             int callTimeoutMs = kRealtimeCallTimeoutMs);

// The --verbose line: "realtime: granted (priority 1)",
// "realtime: not available (no RealtimeKit on the system bus)",
// "realtime: refused (...)"; "realtime: not asked" before any request.
std::string DescribeRealtime(const RealtimeScheduling& result);

}  // namespace dotlink
