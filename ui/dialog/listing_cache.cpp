// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog/listing_cache.h"

#include <utility>

void CListingCache::Keep(const std::string& directory, std::vector<dotlink::ListingRow> rows) {
  m_listings[directory] = std::move(rows);
}

const std::vector<dotlink::ListingRow>* CListingCache::Find(const std::string& directory) const {
  const auto found = m_listings.find(directory);
  return found != m_listings.end() ? &found->second : nullptr;
}

void CListingCache::Forget(const std::string& directory) { m_listings.erase(directory); }

void CListingCache::ForgetBelow(const std::string& directory) {
  // Every path below it begins with its path, which ends in a backslash,
  // and sorts after it.
  auto below = m_listings.upper_bound(directory);
  while (below != m_listings.end() && below->first.starts_with(directory)) {
    below = m_listings.erase(below);
  }
}

void CListingCache::Clear() { m_listings.clear(); }
