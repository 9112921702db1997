// SPDX-License-Identifier: GPL-3.0-or-later
// The desktop notification reaches a notification service on the session
// bus (a small one of the test's own, on the test's private bus) with the
// program's name, the summary and the body.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QVariantMap>
#include <vector>

#include "tests/ui/pump_events.h"
#include "ui/dialog/desktop_notifier.h"

namespace {

// org.freedesktop.Notifications: keeps every Notify call and answers it.
class CNotificationService final : public QDBusVirtualObject {
 public:
  QString introspect(const QString&) const override { return QString(); }
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
    if (message.member() != QLatin1String("Notify")) return false;
    calls.push_back(message.arguments());
    connection.send(message.createReply(QVariantList{static_cast<uint>(calls.size())}));
    return true;
  }
  std::vector<QVariantList> calls;
};

constexpr const char* kNotifications = "org.freedesktop.Notifications";

TEST(DesktopNotifier, ReachesTheNotificationServiceOnTheSessionBus) {
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus";
  QDBusConnection own =
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("notifications"));
  CNotificationService service;
  ASSERT_TRUE(
      own.registerVirtualObject(QStringLiteral("/org/freedesktop/Notifications"), &service));
  ASSERT_TRUE(own.registerService(QLatin1String(kNotifications)));

  CDesktopNotifier notifier;
  notifier.Notify(QStringLiteral("Dotlink v1.0"), QStringLiteral("Paste file successfully!"));
  ASSERT_TRUE(test_support::PumpUntil([&] { return !service.calls.empty(); }));
  const QVariantList& call = service.calls.front();
  ASSERT_EQ(call.size(), 8);
  EXPECT_EQ(call[0].toString(), "Dotlink");
  EXPECT_EQ(call[1].toUInt(), 0u);
  EXPECT_EQ(call[3].toString(), "Dotlink v1.0");
  EXPECT_EQ(call[4].toString(), "Paste file successfully!");
  EXPECT_TRUE(call[5].toStringList().isEmpty());
  EXPECT_EQ(call[7].toInt(), -1);

  own.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
  QDBusConnection::disconnectFromBus(QStringLiteral("notifications"));
}

}  // namespace
