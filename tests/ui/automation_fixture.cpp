// SPDX-License-Identifier: GPL-3.0-or-later
#include "automation_fixture.h"

#include <stdlib.h>

#include <QDBusConnectionInterface>
#include <QDBusPendingCall>
#include <QDBusReply>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "ui/automation/automation_names.h"

namespace automation_test {

// The current value is saved before the change so the destructor can restore it. An unset variable
// is kept as an empty optional, which differs from one set to the empty string. m_name keeps the
// caller's pointer, so that string must outlive this object.
CScopedEnv::CScopedEnv(const char* name, const char* value) : m_name(name) {
  const char* old = std::getenv(name);
  if (old != nullptr) m_strOld = old;
  if (value != nullptr) {
    ::setenv(name, value, 1);
  } else {
    ::unsetenv(name);
  }
}

// Puts back the value saved by the constructor, or unsets the variable if it had none.
CScopedEnv::~CScopedEnv() {
  if (m_strOld) {
    ::setenv(m_name, m_strOld->c_str(), 1);
  } else {
    ::unsetenv(m_name);
  }
}

// mkdtemp fills in the six X characters in place, which is why the string's own buffer is passed.
// If it fails, m_strPath stays empty and XDG_DATA_HOME is set to the empty string.
CTempDataHome::CTempDataHome() {
  const char* old = std::getenv("XDG_DATA_HOME");
  if (old != nullptr) m_strOld = old;
  std::string pattern = std::filesystem::temp_directory_path().string() + "/dotlink-data.XXXXXX";
  if (::mkdtemp(pattern.data()) != nullptr) m_strPath = pattern;
  ::setenv("XDG_DATA_HOME", m_strPath.c_str(), 1);
}

// The error_code overload keeps a failed removal from throwing out of a destructor. An empty path
// is skipped because no folder was made.
CTempDataHome::~CTempDataHome() {
  std::error_code error;
  if (!m_strPath.empty()) std::filesystem::remove_all(m_strPath, error);
  if (m_strOld) {
    ::setenv("XDG_DATA_HOME", m_strOld->c_str(), 1);
  } else {
    ::unsetenv("XDG_DATA_HOME");
  }
}

// The function-local counter gives each client a distinct connection name, because connectToBus
// returns the existing connection when a name is reused.
CBusClient::CBusClient() {
  static int s_nClients = 0;
  m_strConnection = QStringLiteral("automation-test-client-%1").arg(++s_nClients);
  m_bConnected =
      QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_strConnection).isConnected();
}

// The call is sent asynchronously and events are pumped until it finishes, because a blocking call
// would keep the in-process server from answering. When PumpUntil gives up, a default
// QDBusMessage, of invalid type, is returned.
QDBusMessage CBusClient::Introspect(const QString& service) {
  const QDBusMessage call = QDBusMessage::createMethodCall(
      service, QString::fromLatin1(kFactoryPath),
      QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
  QDBusPendingCall pending = Bus().asyncCall(call);
  if (!PumpUntil([&] { return pending.isFinished(); })) return QDBusMessage();
  return pending.reply();
}

void CBusClient::SendWithoutWaiting(const QString& service) {
  const QDBusMessage call = QDBusMessage::createMethodCall(
      service, QString::fromLatin1(kFactoryPath),
      QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
  Bus().asyncCall(call);
  // Messages leave a connection in order, and this answer comes from the bus
  // itself, not from the server in this process: once it is here, the bus
  // has the message above.
  QDBusReply<bool> flushed =
      Bus().interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
  EXPECT_TRUE(flushed.isValid());
}

// Clearing the flag first makes Leave idempotent, so the destructor's call after an explicit Leave
// does not disconnect a second time.
void CBusClient::Leave() {
  if (!m_bConnected) return;
  m_bConnected = false;
  QDBusConnection::disconnectFromBus(m_strConnection);
}

CWindowWatch::CWindowWatch() { QCoreApplication::instance()->installEventFilter(this); }

CWindowWatch::~CWindowWatch() { QCoreApplication::instance()->removeEventFilter(this); }

// Only Show events on top-level widgets are counted, not those on child widgets. Returning false
// passes every event on to its target unchanged.
bool CWindowWatch::eventFilter(QObject* watched, QEvent* e) {
  if (e->type() == QEvent::Show && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->isWindow()) {
    ++m_nShown;
  }
  return false;
}

// An invalid reply, as when nobody owns the name, gives an empty string.
QString NameOwner(const QString& name) {
  const QDBusReply<QString> owner = QDBusConnection::sessionBus().interface()->serviceOwner(name);
  return owner.isValid() ? owner.value() : QString();
}

// The error_code overload returns false instead of throwing when the path cannot be examined.
bool Exists(const std::string& path) {
  std::error_code error;
  return std::filesystem::exists(path, error);
}

// A missing or unreadable file gives an empty string, because the stream iterators stop at once.
// The extra parentheses keep the declaration from being parsed as a function.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace automation_test
