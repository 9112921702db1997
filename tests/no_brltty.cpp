// SPDX-License-Identifier: GPL-3.0-or-later
// Every test program, and every program a test starts, asks a BrlAPI
// socket nothing listens on unless the test names another: a BRLTTY running
// on the machine must never be asked to lend its display by a test.
#include <cstdlib>

namespace {

const bool kNoBrltty = ::setenv("BRLAPI_HOST", ":97", 0) == 0;

}  // namespace
