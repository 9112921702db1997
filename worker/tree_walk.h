// SPDX-License-Identifier: GPL-3.0-or-later
// The rules that keep a walk through a display directory and everything
// below it finite, for every copy of a whole tree (the command line's get -r
// and the window's copy of a directory row).
//
// A damaged FAT can hold a directory that holds itself, once or under
// several names: the tree is then endless, or grows with every level. Three
// rules keep a walk finite: a directory whose listing is the same as that of
// a directory above it is a loop and is not entered; deeper directories than
// kMaxTreeDepth are left out; and after kMaxTreeListings listings no more are
// made. Each is reported with its text from the outcome table.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "link/listing_records.h"

namespace dotlink {

constexpr int kMaxTreeDepth = 32;
constexpr std::size_t kMaxTreeListings = 4096;

class CTreeLimits {
 public:
  enum class EVerdict {
    List,         // list it
    TooDeep,      // left out: deeper than kMaxTreeDepth
    Stopped,      // the first directory after the listings' cap
    StoppedAgain  // every later one (said once, so not said again)
  };
  // Asked before listing a directory `depth` levels below the first one
  // (0); a List verdict counts one listing.
  EVerdict BeforeListing(int depth);

 private:
  std::size_t m_nListings = 0;
  bool m_bStopped = false;
};

// True when `rows` are the same listing as one of `ancestors`.
bool RepeatsAnAncestor(const std::vector<ListingRow>& rows,
                       const std::vector<const std::vector<ListingRow>*>& ancestors);

// A display name that can be one component of a device path and, as its
// local name, of a local path. Anything else could lead a copy out of the
// folder it goes to.
bool IsPlainName(const std::string& displayName);

// A listing row the walk does not go into or copy: "." and "..".
bool IsSelfOrParent(const ListingRow& row);

}  // namespace dotlink
