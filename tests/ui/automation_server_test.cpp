// SPDX-License-Identifier: GPL-3.0-or-later
// The automation server on the test's own session bus: the name, the object
// clients reach, and the proxies they get and lose, tied to a main dialog as
// in a running program.
#include <gtest/gtest.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QPointer>
#include <memory>
#include <vector>

#include "automation_fixture.h"
#include "tests/ui/dialog_test_port.h"
#include "ui/automation/automation_factory.h"
#include "ui/automation/automation_names.h"
#include "ui/automation/dlg_proxy.h"
#include "ui/automation/dotlink_app.h"
#include "ui/dialog/dotlink_dlg.h"

namespace {

using automation_test::CBusClient;
using automation_test::kService;
using automation_test::NameOwner;
using automation_test::PumpUntil;

// A server with the program object its proxies lock and a main dialog for
// them to find. The dialog is never started, so it never connects.
class AutomationServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected())
        << "the automation tests run inside a session bus: tests/ui/automation_session.sh";
    m_dlg = std::make_unique<CDotlinkDlg>();
    m_app.m_pMainWnd = m_dlg.get();
    ASSERT_TRUE(m_factory.RegisterAll(QDBusConnection::sessionBus()));
  }

  // A client that has sent the server one message.
  std::unique_ptr<CBusClient> Connect() {
    auto client = std::make_unique<CBusClient>();
    EXPECT_EQ(client->Introspect(kService).type(), QDBusMessage::ReplyMessage);
    return client;
  }

  void DestroyDialog() {
    m_app.m_pMainWnd = nullptr;
    m_dlg.reset();
  }

  // Destroyed in reverse: the server releases its proxies while the dialog
  // and the program they point at still exist.
  CDotlinkApp m_app;
  std::unique_ptr<CDotlinkDlg> m_dlg;
  CAutomationFactory m_factory;
};

TEST_F(AutomationServerTest, ClaimsTheNameAndExportsIDotlinkWithoutMembers) {
  EXPECT_EQ(NameOwner(kService), QDBusConnection::sessionBus().baseService());

  CBusClient client;
  const QDBusMessage reply = client.Introspect(kService);
  ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
  const QString xml = reply.arguments().value(0).toString();
  EXPECT_TRUE(xml.contains(QString::fromLatin1(kDispatchInterfaceXml))) << qPrintable(xml);
  // Besides the bus library's standard interfaces, IDotlink is all there is.
  EXPECT_EQ(xml.count(QStringLiteral("<interface name=")),
            1 + xml.count(QStringLiteral("<interface name=\"org.freedesktop.DBus.")));

  // A second program cannot take the name over.
  const QString secondName = QStringLiteral("automation-test-second-server");
  {
    CAutomationFactory second;
    EXPECT_FALSE(
        second.RegisterAll(QDBusConnection::connectToBus(QDBusConnection::SessionBus, secondName)));
    EXPECT_EQ(NameOwner(kService), QDBusConnection::sessionBus().baseService());
  }
  QDBusConnection::disconnectFromBus(secondName);

  m_factory.RevokeAll();
  EXPECT_EQ(NameOwner(kService), QString());
  EXPECT_EQ(client.Introspect(kService).type(), QDBusMessage::ErrorMessage);
  EXPECT_EQ(m_factory.ProxyCount(), 1u);  // the client still holds what it got
}

TEST_F(AutomationServerTest, EveryClientGetsAProxyOfItsOwnLinkedToTheDialog) {
  std::unique_ptr<CBusClient> older = Connect();
  CDotlinkDlgAutoProxy* olderProxy = m_factory.ProxyOf(older->Name());
  ASSERT_NE(olderProxy, nullptr);
  EXPECT_EQ(olderProxy->m_pDialog, m_dlg.get());
  EXPECT_EQ(Port(*m_dlg).AutoProxy(), olderProxy);
  EXPECT_EQ(m_app.LockCount(), 1);

  // More messages from the same client, even ones the object cannot answer,
  // leave it with the proxy it has.
  const QDBusMessage unknown = older->Bus().call(
      QDBusMessage::createMethodCall(kService, QString::fromLatin1(kFactoryPath),
                                     QStringLiteral("org.example.Nothing"), QStringLiteral("Do")),
      QDBus::BlockWithGui);
  EXPECT_EQ(unknown.type(), QDBusMessage::ErrorMessage);
  EXPECT_EQ(older->Introspect(kService).type(), QDBusMessage::ReplyMessage);
  EXPECT_EQ(m_factory.ProxyOf(older->Name()), olderProxy);
  EXPECT_EQ(m_factory.ProxyCount(), 1u);
  EXPECT_EQ(m_app.LockCount(), 1);

  std::unique_ptr<CBusClient> newer = Connect();
  CDotlinkDlgAutoProxy* newerProxy = m_factory.ProxyOf(newer->Name());
  ASSERT_NE(newerProxy, nullptr);
  EXPECT_NE(newerProxy, olderProxy);
  EXPECT_EQ(newerProxy->m_pDialog, m_dlg.get());
  EXPECT_EQ(Port(*m_dlg).AutoProxy(), newerProxy);
  EXPECT_EQ(m_app.LockCount(), 2);
}

TEST_F(AutomationServerTest, ClientLeavingReleasesItsProxyAndTheDialogKeepsTheOther) {
  for (const bool newerLeavesFirst : {false, true}) {
    SCOPED_TRACE(newerLeavesFirst ? "newer leaves first" : "older leaves first");
    std::unique_ptr<CBusClient> older = Connect();
    std::unique_ptr<CBusClient> newer = Connect();
    CBusClient& first = newerLeavesFirst ? *newer : *older;
    CBusClient& last = newerLeavesFirst ? *older : *newer;
    const QString firstName = first.Name();
    QPointer<CDotlinkDlgAutoProxy> firstProxy = m_factory.ProxyOf(firstName);
    CDotlinkDlgAutoProxy* lastProxy = m_factory.ProxyOf(last.Name());
    ASSERT_TRUE(firstProxy && lastProxy);

    first.Leave();
    ASSERT_TRUE(PumpUntil([&] { return firstProxy.isNull(); }));
    EXPECT_EQ(m_factory.ProxyOf(firstName), nullptr);
    // The dialog still knows that a client holds the program, so closing it
    // would still only hide it.
    EXPECT_EQ(Port(*m_dlg).AutoProxy(), lastProxy);
    EXPECT_EQ(m_app.LockCount(), 1);

    last.Leave();
    ASSERT_TRUE(PumpUntil([&] { return m_factory.ProxyCount() == 0; }));
    EXPECT_EQ(Port(*m_dlg).AutoProxy(), nullptr);
    EXPECT_EQ(m_app.LockCount(), 0);
  }
}

TEST_F(AutomationServerTest, ClientGoneBeforeItsMessageIsHandledHoldsNothing) {
  CBusClient quick;
  const QString quickName = quick.Name();
  quick.SendWithoutWaiting(kService);
  quick.Leave();
  // The server takes messages in the order the bus passed them on: once a
  // later client's answer is back, the quick one's message has been handled.
  std::unique_ptr<CBusClient> later = Connect();
  EXPECT_EQ(m_factory.ProxyOf(quickName), nullptr);
  EXPECT_EQ(m_factory.ProxyCount(), 1u);
  EXPECT_EQ(m_app.LockCount(), 1);
  EXPECT_EQ(Port(*m_dlg).AutoProxy(), m_factory.ProxyOf(later->Name()));
}

TEST_F(AutomationServerTest, ProxiesForgetTheDialogThatGoesFirst) {
  for (const int clients : {1, 2}) {
    SCOPED_TRACE(clients);
    m_dlg = std::make_unique<CDotlinkDlg>();
    m_app.m_pMainWnd = m_dlg.get();
    std::vector<std::unique_ptr<CBusClient>> held;
    for (int i = 0; i < clients; ++i) held.push_back(Connect());

    DestroyDialog();
    for (const auto& client : held) {
      const CDotlinkDlgAutoProxy* proxy = m_factory.ProxyOf(client->Name());
      ASSERT_NE(proxy, nullptr);
      EXPECT_EQ(proxy->m_pDialog, nullptr);
    }
    // A client that comes while no dialog runs still holds the program.
    std::unique_ptr<CBusClient> late = Connect();
    ASSERT_NE(m_factory.ProxyOf(late->Name()), nullptr);
    EXPECT_EQ(m_factory.ProxyOf(late->Name())->m_pDialog, nullptr);
    EXPECT_EQ(m_app.LockCount(), clients + 1);

    // Releasing them must not touch the dialog that is gone.
    for (const auto& client : held) client->Leave();
    late->Leave();
    ASSERT_TRUE(PumpUntil([&] { return m_factory.ProxyCount() == 0; }));
    EXPECT_EQ(m_app.LockCount(), 0);
  }
}

}  // namespace
