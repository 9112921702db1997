// SPDX-License-Identifier: GPL-3.0-or-later
// CDotlinkApp: the program itself. Owns the Qt application, starts the way
// the command line asks (register, unregister, serve automation clients, or
// just run), runs the main dialog, and stays alive while automation clients
// hold it.
#pragma once

#include <QDBusConnection>
#include <memory>
#include <string>
#include <vector>

#include "ui/automation/command_line.h"

class QApplication;
class QEventLoop;
class QWidget;
class CAutomationFactory;
namespace dotlink::sim {
class CSimulator;
}

// Exit statuses of Run.
constexpr int kExitOk = 0;
constexpr int kExitNoSessionBus = 1;  // an automation start without a session bus
constexpr int kExitUsage = 2;         // a command line the program cannot follow
constexpr int kExitSignalBase = 128;  // closed by a stop signal: 128 + its number, as a shell
                                      // reports a program that signal ended

class CDotlinkApp {
 public:
  CDotlinkApp();
  virtual ~CDotlinkApp();
  CDotlinkApp(const CDotlinkApp&) = delete;
  CDotlinkApp& operator=(const CDotlinkApp&) = delete;

  // The whole run with main()'s arguments; returns the exit status. Builds the
  // Qt application unless one exists already.
  int Run(int& argc, char** argv);

  // Every automation proxy holds the program while it lives. When closing has
  // only hidden the main dialog, the program ends as the last one goes.
  void LockApp();
  void UnlockApp();
  int LockCount() const { return m_nLocks; }
  // True while the dialog, closed under a client, is hidden and the program
  // waits for its last client to go.
  bool IsHolding() const { return m_pHoldLoop != nullptr; }

  // The automation server, while the program serves clients; otherwise null.
  CAutomationFactory* Factory() const { return m_pFactory.get(); }

  QWidget* m_pMainWnd = nullptr;  // the main dialog while it runs
  CCommandLineInfo m_cmdInfo;

 protected:
  // The session bus an automation start serves on; a disconnected connection
  // when there is none.
  virtual QDBusConnection ConnectSessionBus();

 private:
  bool InitInstance(const std::vector<std::string>& args);
  void RunMainDialog();
  void ExitInstance();

  std::unique_ptr<QApplication> m_pQtApp;
  std::unique_ptr<CAutomationFactory> m_pFactory;
  std::unique_ptr<dotlink::sim::CSimulator> m_pSimulator;
  int m_nLocks = 0;
  QEventLoop* m_pHoldLoop = nullptr;  // set while the program waits for its last client
  int m_nExitCode = kExitOk;
};

// The running program, or null. The automation proxies find the main dialog
// through it.
CDotlinkApp* DotlinkApp();
