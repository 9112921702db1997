// SPDX-License-Identifier: GPL-3.0-or-later
// The automation server's object on the session bus, the counterpart of a
// class factory: every client that sends it a message gets a proxy of its own
// (CDotlinkDlgAutoProxy), and the proxy is released when that client leaves
// the bus, which is when its last reference to the program goes.
#pragma once

#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QDBusVirtualObject>
#include <QString>
#include <cstddef>
#include <map>
#include <memory>

#include "ui/automation/dlg_proxy.h"

class CAutomationFactory final : public QDBusVirtualObject {
 public:
  CAutomationFactory();
  ~CAutomationFactory() override;  // revokes, then releases every proxy left
  CAutomationFactory(const CAutomationFactory&) = delete;
  CAutomationFactory& operator=(const CAutomationFactory&) = delete;

  // Exports this object at kFactoryPath and claims kBusName on `bus`. False
  // when either fails (the name may belong to another running Dotlink); what
  // succeeded stays until RevokeAll.
  bool RegisterAll(const QDBusConnection& bus);
  // Gives the name and the object back to the bus.
  void RevokeAll();

  // The proxy that `client` (a unique bus name) holds, or null.
  CDotlinkDlgAutoProxy* ProxyOf(const QString& client) const;
  std::size_t ProxyCount() const { return m_proxies.size(); }

  QString introspect(const QString& path) const override;
  bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

 private:
  void Acquire(const QString& client);
  void Release(const QString& client);

  QDBusConnection m_bus;
  bool m_bExported = false;
  bool m_bNamed = false;
  QDBusServiceWatcher m_watcher;
  std::map<QString, std::unique_ptr<CDotlinkDlgAutoProxy>> m_proxies;
};
