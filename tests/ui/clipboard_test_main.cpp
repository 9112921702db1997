// SPDX-License-Identifier: GPL-3.0-or-later
// The clipboard tests need a running application. Qt's offscreen platform
// (an in-process clipboard) unless the caller chose one: the interop tests
// run on X11 inside Xvfb.
#include <gtest/gtest.h>

#include <QGuiApplication>

int main(int argc, char** argv) {
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
