// SPDX-License-Identifier: GPL-3.0-or-later
// The benchmarks print their figures as Markdown tables, so that a run can
// be pasted into bench/README.md as it is.
#pragma once

#include <initializer_list>

namespace bench {

// A column of a table: its title and its width. A negative width sets the
// title at the left (names), as printf's "%-9s" does; a positive one at the
// right (figures). The rows give their cells the same widths.
struct Column {
  const char* title;
  int width;
};

// The table's header line, and the rule under it: one run of dashes per
// column, as wide as the column plus the blank on either side.
void PrintHeader(std::initializer_list<Column> columns);

}  // namespace bench
