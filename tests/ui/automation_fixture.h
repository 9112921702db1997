// SPDX-License-Identifier: GPL-3.0-or-later
// What the automation tests share: event pumping, a data home of their own,
// bus clients, message boxes that answer at once and a watch on windows.
//
// The server runs in the test's own process, on its user-interface thread:
// a client here must never wait for an answer without pumping events, or
// the server could not answer it. PumpUntil runs the event loop until a
// condition holds, with a generous real-time bound, because answers travel
// over the bus and arrive as posted events.
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QEvent>
#include <QObject>
#include <QString>
#include <QWidget>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/ui/pump_events.h"
#include "ui/automation/automation_names.h"
#include "ui/dialog/message_boxes.h"

namespace automation_test {

using test_support::PumpUntil;

// Sets an environment variable (or unsets it, for null) for the life of this
// object.
class CScopedEnv {
 public:
  CScopedEnv(const char* name, const char* value);
  ~CScopedEnv();
  CScopedEnv(const CScopedEnv&) = delete;
  CScopedEnv& operator=(const CScopedEnv&) = delete;

 private:
  const char* m_name;
  std::optional<std::string> m_strOld;
};

// XDG_DATA_HOME names a fresh, empty folder for the life of this object.
class CTempDataHome {
 public:
  CTempDataHome();
  ~CTempDataHome();
  CTempDataHome(const CTempDataHome&) = delete;
  CTempDataHome& operator=(const CTempDataHome&) = delete;
  const std::string& Path() const { return m_strPath; }

 private:
  std::string m_strPath;
  std::optional<std::string> m_strOld;
};

// An automation client with a session-bus connection of its own.
class CBusClient {
 public:
  CBusClient();
  ~CBusClient() { Leave(); }
  CBusClient(const CBusClient&) = delete;
  CBusClient& operator=(const CBusClient&) = delete;

  QDBusConnection Bus() const { return QDBusConnection(m_strConnection); }
  // The client's unique bus name, by which the server knows it.
  QString Name() const { return Bus().baseService(); }
  // Asks the factory object at `service` to describe itself and waits for
  // the answer, pumping events meanwhile. An invalid message when none came.
  QDBusMessage Introspect(const QString& service);
  // Sends a message to the factory object without waiting for its answer;
  // returns once the bus has it.
  void SendWithoutWaiting(const QString& service);
  void Leave();

 private:
  QString m_strConnection;
  bool m_bConnected = false;
};

// Answers every message box with `answer` and keeps what was asked.
class CAnsweringBoxes final : public IMessageBoxes {
 public:
  struct Question {
    QString text;
    QString caption;
    unsigned buttons;
  };
  int Ask(QWidget*, const QString& text, const QString& caption, unsigned buttons) override {
    asked.push_back({text, caption, buttons});
    return answer;
  }
  int answer = IDYES;
  std::vector<Question> asked;
};

// Counts the windows shown while it exists.
class CWindowWatch final : public QObject {
 public:
  CWindowWatch();
  ~CWindowWatch() override;
  int Shown() const { return m_nShown; }

 protected:
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  int m_nShown = 0;
};

// The automation server's name on the session bus.
inline const QString kService = QString::fromLatin1(kBusName);
// The unique name that owns `name` on the session bus now; empty for nobody.
QString NameOwner(const QString& name);

bool Exists(const std::string& path);
std::string ReadFile(const std::string& path);

}  // namespace automation_test
