// SPDX-License-Identifier: GPL-3.0-or-later
// The dialog tests run on Qt's offscreen platform: no display server, and
// no window ever appears on the screen of whoever runs them.
#include <gtest/gtest.h>

#include <QApplication>

#include "base/translation.h"
#include "ui/dialog/desktop_notifier.h"

#if defined(__SANITIZE_THREAD__)
// Qt is not built with the thread sanitizer, which therefore cannot see
// Qt's own locks: memory that Qt's internal threads (its thread pool) hand
// each other looks unguarded. Ignore the allocations and copies Qt's
// libraries make; everything Dotlink's threads share stays checked.
extern "C" const char* __tsan_default_suppressions() {
  return "called_from_lib:libQt6Core.so.6\n"
         "called_from_lib:libQt6Gui.so.6\n"
         "called_from_lib:libQt6Widgets.so.6\n";
}
#endif

namespace {

// The windows under test are never the active window, so every long
// transfer would end in a notification on the desktop of whoever runs the
// tests. The notification tests install their own recorder.
class CQuietNotifier final : public INotifier {
 public:
  void Notify(const QString&, const QString&) override {}
};

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // English, whatever the language of whoever runs the tests; the language
  // tests choose theirs.
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) qunsetenv(name);
  QApplication app(argc, argv);
  dotlink::SetUpTranslation(DOTLINK_LOCALE_TREE);
  CQuietNotifier quiet;
  CScopedNotifier quietNotifier(quiet);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
