// SPDX-License-Identifier: GPL-3.0-or-later
// The automation tests run on Qt's offscreen platform, inside a session bus
// of their own (automation_session.sh starts one per test).
#include <gtest/gtest.h>

#include <QApplication>

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
