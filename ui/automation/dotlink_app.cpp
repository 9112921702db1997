// SPDX-License-Identifier: GPL-3.0-or-later
#include "ui/automation/dotlink_app.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEventLoop>
#include <QString>
#include <cstdio>

#include "base/local_file.h"
#include "base/translation.h"
#include "hiduart/hid_trace.h"
#include "sim/simulator.h"
#include "ui/automation/automation_factory.h"
#include "ui/automation/registration.h"
#include "ui/automation/strings.h"
#include "ui/dialog/dotlink_dlg.h"
#include "ui/dialog/message_boxes.h"
#include "ui/dialog/stop_signals.h"
#include "ui/dialog/translated.h"
#include "ui/dialog/verbose_log.h"

namespace {

CDotlinkApp* g_pApp = nullptr;

// The program's registry key in the original: named, but nothing is stored.
constexpr char kRegistryKey[] = "Local AppWizard-Generated Applications";

}  // namespace

CDotlinkApp* DotlinkApp() { return g_pApp; }

CDotlinkApp::CDotlinkApp() { g_pApp = this; }

CDotlinkApp::~CDotlinkApp() {
  ExitInstance();
  if (g_pApp == this) g_pApp = nullptr;
}

int CDotlinkApp::Run(int& argc, char** argv) {
  m_nExitCode = kExitOk;
  m_cmdInfo = CCommandLineInfo();
  // Qt's AT-SPI bridge decides when the application starts whether to serve
  // screen readers; with this set it does so even when the desktop's
  // screen-reader setting is off, so a screen reader started later still
  // finds the program.
  qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
  // No application name is set: Qt then uses the executable's file name.
  if (QCoreApplication::instance() == nullptr)
    m_pQtApp = std::make_unique<QApplication>(argc, argv);
  // After Qt has taken the locale from the environment.
  dotlink::SetUpTranslation();
  LoadQtTranslation();
  // The program lives as long as its dialog and its automation clients, not
  // its windows: a dialog hidden under a client is no reason to end.
  QApplication::setQuitOnLastWindowClosed(false);
  // The arguments after the program's name, once Qt has taken its own.
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  InitInstance(args);
  ExitInstance();
  return m_nExitCode;
}

bool CDotlinkApp::InitInstance(const std::vector<std::string>& args) {
  std::string error;
  if (!ParseCommandLine(args, m_cmdInfo, error)) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                 dotlink::Tr(error.c_str()));
    m_nExitCode = kExitUsage;
    return false;
  }
  QCoreApplication::setOrganizationName(QString::fromLatin1(kRegistryKey));

  if (m_cmdInfo.m_bRunEmbedded || m_cmdInfo.m_bRunAutomated) {
    // Only a start as an automation server needs the bus; without one it
    // cannot serve the client that started it.
    const QDBusConnection bus = ConnectSessionBus();
    if (!bus.isConnected()) {
      MessageBoxes().Ask(nullptr, QTr(kStrOleInitFailed), QCoreApplication::applicationName(),
                         MB_OK);
      m_nExitCode = kExitNoSessionBus;
      return false;
    }
    m_pFactory = std::make_unique<CAutomationFactory>();
    m_pFactory->RegisterAll(bus);  // a failure is not reported: the dialog runs anyway
  } else {
    // Registration failures are not reported either.
    const std::string executable = QCoreApplication::applicationFilePath().toStdString();
    if (m_cmdInfo.m_nShellCommand == CCommandLineInfo::AppUnregister) {
      UpdateRegistryAll(false, executable);
      UnregisterTypeLib();
      return false;
    }
    UpdateRegistryAll(true, executable);
    RegisterTypeLib();
    if (m_cmdInfo.m_nShellCommand == CCommandLineInfo::AppRegister) return false;
  }

  if (!m_cmdInfo.m_strSimulateFolder.empty()) {
    m_pSimulator = std::make_unique<dotlink::sim::CSimulator>();
    if (!m_pSimulator->Install(m_cmdInfo.m_strSimulateFolder)) {
      std::fprintf(stderr, dotlink::Tr("%s: cannot simulate a display from %s\n"),
                   qPrintable(QCoreApplication::applicationName()),
                   m_cmdInfo.m_strSimulateFolder.c_str());
      m_nExitCode = kExitUsage;
      return false;
    }
  }
  // After the simulated display's clock is in, before the window's first
  // look for bridges; ExitInstance ends it once the dialog's worker is gone.
  int traceError = 0;
  if (!m_cmdInfo.m_strTraceFile.empty() &&
      !dotlink::StartHidTrace(m_cmdInfo.m_strTraceFile, &traceError)) {
    std::fprintf(stderr, dotlink::Tr("%s: cannot write a trace to %s (%s)\n"),
                 qPrintable(QCoreApplication::applicationName()), m_cmdInfo.m_strTraceFile.c_str(),
                 dotlink::ErrorText(traceError).c_str());
    m_nExitCode = kExitUsage;
    return false;
  }
  if (m_cmdInfo.m_bVerbose) SetVerboseSink(StandardErrorSink());
  RunMainDialog();
  // The program has no message loop of its own: it ends with the dialog.
  return false;
}

void CDotlinkApp::RunMainDialog() {
  CDotlinkDlg dlg;
  dlg.SetMayBorrow(m_cmdInfo.m_bMayBorrow);
  dlg.SetListAhead(m_cmdInfo.m_bListAhead);
  m_pMainWnd = &dlg;
  // A stop signal closes the window as Close does (a paste under way ends
  // first) and ends the program even while automation clients hold it.
  int stopSignal = 0;
  CStopSignals stopSignals;
  QObject::connect(&stopSignals, &CStopSignals::Raised, &dlg, [&](int signalNumber) {
    if (stopSignal == 0) stopSignal = signalNumber;
    dlg.CloseForSignal();
    if (m_pHoldLoop != nullptr) m_pHoldLoop->quit();
  });
  dlg.DoModal();
  // Closing under an automation client only hid the dialog, which ends its
  // modal loop here; the program lives on until the last client lets go.
  if (m_nLocks > 0 && stopSignal == 0) {
    QEventLoop hold;
    m_pHoldLoop = &hold;
    hold.exec();
    m_pHoldLoop = nullptr;
  }
  if (stopSignal != 0) m_nExitCode = kExitSignalBase + stopSignal;
  m_pMainWnd = nullptr;
}

void CDotlinkApp::ExitInstance() {
  // The proxies go first, while the program they unlock still exists; the
  // trace and the simulated display go after the dialog's worker, the Qt
  // application last.
  m_pFactory.reset();
  dotlink::StopHidTrace();
  m_pSimulator.reset();
  m_pQtApp.reset();
}

void CDotlinkApp::LockApp() { ++m_nLocks; }

void CDotlinkApp::UnlockApp() {
  if (m_nLocks > 0) --m_nLocks;
  if (m_nLocks == 0 && m_pHoldLoop != nullptr) m_pHoldLoop->quit();
}

QDBusConnection CDotlinkApp::ConnectSessionBus() { return QDBusConnection::sessionBus(); }
