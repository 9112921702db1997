// SPDX-License-Identifier: GPL-3.0-or-later
// The listings the window has shown during one connection, by the display
// directory they list ("\", "\U Disk\BOOKS\"), so that going back to a
// directory shown before asks nothing of the display. Plain C++: the dialog
// owns one and decides when a listing is kept and when it goes.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "link/listing_records.h"

class CListingCache {
 public:
  // Keeps `rows` as the listing of `directory`, in place of any kept before.
  void Keep(const std::string& directory, std::vector<dotlink::ListingRow> rows);
  // The rows kept for `directory` (the same bytes), or nullptr.
  const std::vector<dotlink::ListingRow>* Find(const std::string& directory) const;
  void Forget(const std::string& directory);
  // Forgets every directory below `directory` (not `directory` itself).
  void ForgetBelow(const std::string& directory);
  void Clear();

 private:
  std::map<std::string, std::vector<dotlink::ListingRow>> m_listings;
};
