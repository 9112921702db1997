// SPDX-License-Identifier: GPL-3.0-or-later
#include "worker/tree_walk.h"

#include "base/local_file.h"
#include "link/device_path.h"

namespace dotlink {

// Depth is checked first, so a directory that is too deep neither uses up a listing nor trips the
// cap.
CTreeLimits::EVerdict CTreeLimits::BeforeListing(int depth) {
  if (depth > kMaxTreeDepth) return EVerdict::TooDeep;
  // The count stops growing at the cap, so every later call lands here, and only the first returns
  // Stopped.
  if (m_nListings == kMaxTreeListings) {
    const bool first = !m_bStopped;
    m_bStopped = true;
    return first ? EVerdict::Stopped : EVerdict::StoppedAgain;
  }
  ++m_nListings;
  return EVerdict::List;
}

// Listings are compared whole, with ListingRow's ==; with no ancestors the answer is false.
bool RepeatsAnAncestor(const std::vector<ListingRow>& rows,
                       const std::vector<const std::vector<ListingRow>*>& ancestors) {
  for (const std::vector<ListingRow>* above : ancestors)
    if (*above == rows) return true;
  return false;
}

// A backslash would add a device path component, and the local form must pass IsSafeFileName too.
bool IsPlainName(const std::string& displayName) {
  return displayName.find('\\') == std::string::npos && IsSafeFileName(LocalNameFor(displayName));
}

bool IsSelfOrParent(const ListingRow& row) { return row.name == "." || row.name == ".."; }

}  // namespace dotlink
