// SPDX-License-Identifier: GPL-3.0-or-later
// Which directory the window lists ahead next, while the user reads a
// listing: a listing takes 2.25 s on the wire, so one fetched before the
// user enters its directory is shown at once.
//
// Nothing is listed ahead until the focus has rested on a row of the
// listing shown (300 ms, the window's timer). Then the directory on the
// focused row goes first, whenever the focus rests on one; then the other
// directories of the listing, in order, one level deep; then nothing more.
// A directory kept already is not listed again, nor one listed ahead
// already in this connection (a failure included: it is listed when the
// user enters it) until a paste or F5 forgets it. At most kMaxPerDirectory
// listings ahead are made for each directory shown in a connection, so a
// display with many folders is not walked whole.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "link/listing_records.h"
#include "ui/dialog/listing_cache.h"

class CListAhead {
 public:
  static constexpr int kMaxPerDirectory = 64;

  // A new connection: nothing of the last one counts.
  void Reset();
  // The window shows `rows` as the listing of `directory`.
  void Shown(const std::string& directory, const std::vector<dotlink::ListingRow>& rows);
  // The focus moved to a row: `directory` is the display path it opens
  // ("" for a row that is no directory, "..", or a status).
  void Focused(const std::string& directory);
  // The focus has rested on its row.
  void Rested();
  // The directory to list ahead now, "" for none.
  std::string Next(const CListingCache& kept) const;
  // A listing ahead of `directory` went out.
  void Started(const std::string& directory);
  // A paste or F5 listed `directory` anew: it and what is below it may be
  // listed ahead again.
  void Forget(const std::string& directory);

 private:
  bool Wanted(const std::string& directory, const CListingCache& kept) const;

  std::string m_strShown;
  std::vector<std::string> m_directories;  // of the listing shown, in order
  std::string m_strFocused;
  bool m_bRested = false;   // the focus rests on m_strFocused
  bool m_bWalking = false;  // the focus has rested since the listing was shown
  std::set<std::string> m_listed;
  std::map<std::string, int> m_perDirectory;
};
