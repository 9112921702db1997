// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/table_print.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace bench {

void PrintHeader(std::initializer_list<Column> columns) {
  std::printf("|");
  // printf's "*" takes the width from c.width; a negative one left-aligns the title.
  for (const Column& c : columns) std::printf(" %*s |", c.width, c.title);
  std::printf("\n|");
  for (const Column& c : columns) {
    // Each dash run is |width| + 2 long: width -46 gives 48 dashes, as wide as a " %-46s " cell.
    std::printf("%s|", std::string(static_cast<std::size_t>(std::abs(c.width)) + 2, '-').c_str());
  }
  std::printf("\n");
}

}  // namespace bench
