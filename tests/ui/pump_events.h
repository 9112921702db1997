// SPDX-License-Identifier: GPL-3.0-or-later
// Runs the Qt event loop until a condition holds, within a real-time bound.
// The bound is real time because what is awaited runs on other threads or
// in other processes (the worker, xclip, a D-Bus client); the program's own
// pauses still run on the injected clock.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <chrono>
#include <thread>

namespace test_support {

template <class Condition>
bool PumpUntil(Condition condition, std::chrono::milliseconds patience = std::chrono::seconds(20)) {
  const auto giveUp = std::chrono::steady_clock::now() + patience;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > giveUp) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return true;
}

}  // namespace test_support
