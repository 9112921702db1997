// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/clock.h"

#include <gtest/gtest.h>

#include <thread>

using namespace dotlink;

TEST(VirtualClock, SleepAdvancesAtOnceAndNeverGoesBack) {
  // The clock starts at 5 ms. A 100 ms sleep returns at once with the time at 105 ms.
  CVirtualClock clock(Ms(5));
  EXPECT_TRUE(clock.SleepFor(Ms(100)));
  EXPECT_EQ(clock.Now(), Ms(105));
  // A deadline already passed returns true and leaves the time where it was.
  EXPECT_TRUE(clock.SleepUntil(Ms(50), nullptr));  // a deadline in the past
  EXPECT_EQ(clock.Now(), Ms(105));
}

TEST(VirtualClock, RaisedStopEndsSleepWithoutAdvancing) {
  CVirtualClock clock;
  CStopSignal stop;
  stop.Raise();
  // A stop already raised ends the sleep with false, and the clock stays at its start of 0.
  EXPECT_FALSE(clock.SleepFor(Ms(100), &stop));
  EXPECT_EQ(clock.Now(), 0);
  // After Reset the same stop no longer cuts a sleep short.
  stop.Reset();
  EXPECT_TRUE(clock.SleepFor(Ms(100), &stop));
}

TEST(RealClock, StopWakesASleeperEarly) {
  CRealClock clock;
  CStopSignal stop;
  const TimeNs start = clock.Now();
  std::thread raiser([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop.Raise();
  });
  // A 60-second sleep must end when the other thread raises the stop after about 20 ms. The
  // 30-second bound leaves room for a slow machine.
  EXPECT_FALSE(clock.SleepFor(Ms(60'000), &stop));
  raiser.join();
  EXPECT_LT(clock.Now() - start, Ms(30'000));
}

TEST(ProcessClock, ScopedClockInstallsAndRestores) {
  CVirtualClock virtualClock(Ms(7));
  {
    CScopedClock scoped(virtualClock);
    EXPECT_EQ(Clock().Now(), Ms(7));
  }
  // Once the scope ends, the process clock is no longer the virtual one.
  EXPECT_NE(&Clock(), static_cast<IClock*>(&virtualClock));
}
