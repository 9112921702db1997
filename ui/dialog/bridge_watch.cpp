// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog/bridge_watch.h"

// The set is replaced, not added to: a bridge tried before but missing from `listed` can be tried
// again.
void CBridgeWatch::Tried(const std::vector<std::string>& listed) {
  m_tried = std::set<std::string>(listed.begin(), listed.end());
}

bool CBridgeWatch::Arrived(const std::vector<std::string>& attached, dotlink::TimeNs now) {
  const std::set<std::string> present(attached.begin(), attached.end());
  // A tried bridge that has gone comes back as a new one.
  std::erase_if(m_tried, [&](const std::string& path) { return present.count(path) == 0; });
  // Rebuilt at each look, so a bridge missing from one look loses its first-seen time and waits
  // kSettle afresh. Seen untried at 0 ms and again at 600 ms: due.
  std::map<std::string, dotlink::TimeNs> seen;
  bool due = false;
  for (const std::string& path : present) {
    const auto earlier = m_seen.find(path);
    const dotlink::TimeNs since = earlier != m_seen.end() ? earlier->second : now;
    seen[path] = since;
    if (m_tried.count(path) == 0 && now - since >= kSettle) due = true;
  }
  m_seen = std::move(seen);
  return due;
}
