// SPDX-License-Identifier: GPL-3.0-or-later
// CBridgeWatch: while the window is not connected, when a bridge that was
// plugged in is to be connected to. It is told what each look at the
// attached bridges found (CHidUartPort::AttachedBridges) and which bridges
// each connect attempt tried; it opens nothing itself.
//
// A bridge is connected to once it has been attached at two looks at least
// kSettle apart: the system gives a new device node its permissions a
// moment after the node appears, and a bridge opened before that would be
// refused as if this user had no access. A bridge an attempt tried (it did
// not answer, or could not be opened) is not tried again while it stays
// plugged in; unplugged and plugged in again, it is new.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/clock.h"

class CBridgeWatch {
 public:
  static constexpr dotlink::TimeNs kSettle = dotlink::Ms(500);

  // A connect attempt tried the bridges `listed` (the user's Connect, the
  // start, or the watch's own).
  void Tried(const std::vector<std::string>& listed);
  // A look at the bridges attached at `now`, while not connected. True
  // when one of them is to be connected to now.
  bool Arrived(const std::vector<std::string>& attached, dotlink::TimeNs now);

 private:
  std::map<std::string, dotlink::TimeNs> m_seen;  // attached at the last look, since when
  std::set<std::string> m_tried;                  // tried, and not unplugged since
};
