// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/dialog/desktop_notifier.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>
#include <utility>

namespace {

constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
constexpr const char* kInterface = "org.freedesktop.Notifications";

INotifier* g_pNotifier = nullptr;

}  // namespace

void CDesktopNotifier::Notify(const QString& summary, const QString& body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  if (!bus.isConnected() || bus.interface() == nullptr) return;
  // Only a service that runs: a call would otherwise start one, or wait for
  // an error.
  if (!bus.interface()->isServiceRegistered(QLatin1String(kService)).value()) return;
  QDBusMessage call =
      QDBusMessage::createMethodCall(QLatin1String(kService), QLatin1String(kPath),
                                     QLatin1String(kInterface), QStringLiteral("Notify"));
  QVariantMap hints;
  hints.insert(QStringLiteral("desktop-entry"), QStringLiteral(DOTLINK_APP_ID));
  // app_name, replaces_id, app_icon, summary, body, actions, hints,
  // expire_timeout (-1: the service's own).
  call << QStringLiteral("Dotlink") << 0u << QString() << summary << body << QStringList() << hints
       << -1;
  // The answer (the notification's id) is of no use.
  call.setAutoStartService(false);
  bus.asyncCall(call);
}

INotifier& Notifier() {
  static CDesktopNotifier desktop;
  return g_pNotifier != nullptr ? *g_pNotifier : desktop;
}

INotifier* SetNotifier(INotifier* notifier) { return std::exchange(g_pNotifier, notifier); }
