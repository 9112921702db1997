// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog/list_ahead.h"

#include <iterator>

// Assigning a default-built object also clears m_listed and m_perDirectory, which Shown keeps.
void CListAhead::Reset() { *this = CListAhead(); }

void CListAhead::Shown(const std::string& directory, const std::vector<dotlink::ListingRow>& rows) {
  m_strShown = directory;
  m_directories.clear();
  for (const dotlink::ListingRow& row : rows) {
    if (row.kind != "directory" || row.name == "." || row.name == "..") continue;
    // The name and a backslash are appended to the directory: "\" and "BOOKS" give "\BOOKS\". "."
    // and ".." are skipped, so only direct children are queued.
    m_directories.push_back(directory + row.name + "\\");
  }
  // Walking stops until the next Rested, but m_listed and the per-directory counts carry over.
  m_strFocused.clear();
  m_bRested = false;
  m_bWalking = false;
}

void CListAhead::Focused(const std::string& directory) {
  m_strFocused = directory;
  m_bRested = false;
}

void CListAhead::Rested() {
  m_bRested = true;
  m_bWalking = true;
}

bool CListAhead::Wanted(const std::string& directory, const CListingCache& kept) const {
  return !directory.empty() && kept.Find(directory) == nullptr && !m_listed.contains(directory);
}

std::string CListAhead::Next(const CListingCache& kept) const {
  if (!m_bWalking) return std::string();
  const auto made = m_perDirectory.find(m_strShown);
  // Once the listing shown has started its 64 listings ahead, nothing more goes out for it.
  if (made != m_perDirectory.end() && made->second >= kMaxPerDirectory) return std::string();
  if (m_bRested && Wanted(m_strFocused, kept)) return m_strFocused;
  for (const std::string& directory : m_directories) {
    if (Wanted(directory, kept)) return directory;
  }
  return std::string();
}

void CListAhead::Started(const std::string& directory) {
  m_listed.insert(directory);
  ++m_perDirectory[m_strShown];
}

// lower_bound starts at the directory itself, so it and every path beginning with it go.
// Forget("\A\") removes "\A\" and "\A\B\" and stops at "\B\".
void CListAhead::Forget(const std::string& directory) {
  auto below = m_listed.lower_bound(directory);
  while (below != m_listed.end() && below->starts_with(directory)) below = m_listed.erase(below);
}
