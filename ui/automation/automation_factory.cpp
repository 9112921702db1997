// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/automation/automation_factory.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>

#include "ui/automation/automation_names.h"

CAutomationFactory::CAutomationFactory() : m_bus(QString()) {
  m_watcher.setWatchMode(QDBusServiceWatcher::WatchForUnregistration);
  QObject::connect(&m_watcher, &QDBusServiceWatcher::serviceUnregistered, this,
                   [this](const QString& client) { Release(client); });
}

CAutomationFactory::~CAutomationFactory() {
  RevokeAll();
  // Released one by one, so that each proxy still finds the others while it
  // goes.
  while (!m_proxies.empty()) Release(m_proxies.begin()->first);
}

bool CAutomationFactory::RegisterAll(const QDBusConnection& bus) {
  RevokeAll();
  m_bus = bus;
  if (!m_bus.isConnected()) return false;
  m_watcher.setConnection(m_bus);
  m_bExported = m_bus.registerVirtualObject(QString::fromLatin1(kFactoryPath), this,
                                            QDBusConnection::SingleNode);
  m_bNamed = m_bExported && m_bus.registerService(QString::fromLatin1(kBusName));
  return m_bExported && m_bNamed;
}

void CAutomationFactory::RevokeAll() {
  if (m_bNamed) m_bus.unregisterService(QString::fromLatin1(kBusName));
  if (m_bExported) m_bus.unregisterObject(QString::fromLatin1(kFactoryPath));
  m_bNamed = false;
  m_bExported = false;
}

CDotlinkDlgAutoProxy* CAutomationFactory::ProxyOf(const QString& client) const {
  const auto found = m_proxies.find(client);
  return found != m_proxies.end() ? found->second.get() : nullptr;
}

QString CAutomationFactory::introspect(const QString&) const {
  return QString::fromLatin1(kDispatchInterfaceXml);
}

bool CAutomationFactory::handleMessage(const QDBusMessage& message, const QDBusConnection&) {
  Acquire(message.service());
  // The bus library answers introspection and property calls; the dispatch
  // interface has no member of its own to answer anything else.
  return false;
}

void CAutomationFactory::Acquire(const QString& client) {
  // A peer connection has no sender name, and a client holds one proxy however
  // many messages it sends.
  if (client.isEmpty() || m_proxies.count(client) != 0) return;
  m_proxies.emplace(client, std::make_unique<CDotlinkDlgAutoProxy>());
  m_watcher.addWatchedService(client);
  // The client may have left between sending and this point, before the
  // watch was in place; the bus answers after it has taken the watch, so a
  // client that is still there now is sure to be seen leaving.
  QDBusConnectionInterface* bus = m_bus.interface();
  if (bus == nullptr) return;
  const QDBusReply<bool> present = bus->isServiceRegistered(client);
  if (present.isValid() && !present.value()) Release(client);
}

void CAutomationFactory::Release(const QString& client) {
  const auto found = m_proxies.find(client);
  if (found == m_proxies.end()) return;
  m_watcher.removeWatchedService(client);
  // Out of the map before the proxy goes: its destructor may end the program's
  // last wait, and nothing may find it half destroyed.
  std::unique_ptr<CDotlinkDlgAutoProxy> proxy = std::move(found->second);
  m_proxies.erase(found);
}
