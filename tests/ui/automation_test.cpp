// SPDX-License-Identifier: GPL-3.0-or-later
// The program's start-up: run in this process with the switches of the
// command line, and as the real executable, registered with and started by
// the test's own session bus.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QProcess>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "automation_fixture.h"
#include "hiduart/hid_device.h"
#include "sim/emulated_bridges.h"
#include "tests/ui/dialog_test_port.h"
#include "ui/automation/automation_factory.h"
#include "ui/automation/automation_names.h"
#include "ui/automation/dlg_proxy.h"
#include "ui/automation/dotlink_app.h"
#include "ui/automation/registration.h"
#include "ui/automation/strings.h"
#include "ui/dialog/dotlink_dlg.h"

namespace {

using automation_test::CAnsweringBoxes;
using automation_test::CBusClient;
using automation_test::CScopedEnv;
using automation_test::CTempDataHome;
using automation_test::CWindowWatch;
using automation_test::Exists;
using automation_test::kService;
using automation_test::NameOwner;
using automation_test::PumpUntil;
using automation_test::ReadFile;

std::string ExecLineOf(const std::string& executable) {
  return "Exec=" + executable + " -Automation\n";
}

// The program, with a way to start without a session bus.
class CTestApp final : public CDotlinkApp {
 public:
  bool m_bNoSessionBus = false;
  int m_nBusConnects = 0;

 protected:
  QDBusConnection ConnectSessionBus() override {
    ++m_nBusConnects;
    if (!m_bNoSessionBus) return CDotlinkApp::ConnectSessionBus();
    const QString name = QStringLiteral("automation-test-no-bus");
    const QDBusConnection none =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/dotlink-bus"), name);
    QDBusConnection::disconnectFromBus(name);
    return none;
  }
};

// The program run in this process: a data home of its own, message boxes
// that answer at once, no bridge attached, and a count of windows shown.
class AutomationAppTest : public ::testing::Test {
 protected:
  AutomationAppTest() { dotlink::SetHidBackend(&m_noBridges); }
  ~AutomationAppTest() override { dotlink::SetHidBackend(nullptr); }

  int Run(CDotlinkApp& app, std::vector<std::string> args) {
    args.insert(args.begin(), "dotlink");
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int argc = static_cast<int>(args.size());
    return app.Run(argc, argv.data());
  }

  // The main dialog once it is on screen; ends the run if it never comes.
  CDotlinkDlg* ShownDialog(const CDotlinkApp& app) {
    CDotlinkDlg* dlg = nullptr;
    const bool shown = PumpUntil([&] {
      dlg = qobject_cast<CDotlinkDlg*>(app.m_pMainWnd);
      return dlg != nullptr && dlg->isVisible();
    });
    if (!shown) {
      ADD_FAILURE() << "the main dialog did not come up";
      if (dlg != nullptr) dlg->done(0);
      return nullptr;
    }
    return dlg;
  }

  // Runs `step` on the program's event loop, once the loop has come to it;
  // nothing runs after the test.
  void Soon(std::function<void()> step) { QTimer::singleShot(0, &m_scope, step); }
  // Runs `step` on the program's event loop once `ready` holds.
  void When(std::function<bool()> ready, std::function<void()> step) {
    Soon([this, ready, step] {
      if (ready()) {
        step();
      } else {
        When(ready, step);
      }
    });
  }

  CTempDataHome m_dataHome;
  CAnsweringBoxes m_boxes;
  CScopedMessageBoxes m_scopedBoxes{m_boxes};
  dotlink::sim::CEmulatedBridges m_noBridges;
  CWindowWatch m_windows;
  QObject m_scope;  // owns the steps still waiting
};

struct QuietStart {
  std::vector<std::string> args;
  bool noSessionBus;
  int status;
  bool registered;  // both files present afterwards
  bool oleMessage;  // string 100 was shown
};

const QuietStart kQuietStarts[] = {
    {{"-Regserver"}, false, kExitOk, true, false},
    {{"/REGISTER"}, false, kExitOk, true, false},
    {{"/unregserver"}, false, kExitOk, false, false},
    {{"--Unregister"}, false, kExitOk, false, false},
    // Of register and unregister the last switch counts.
    {{"/Register", "-Unregserver"}, false, kExitOk, false, false},
    {{"-Unregserver", "/Register"}, false, kExitOk, true, false},
    // Without a session bus a server cannot serve the client that started it;
    // registering needs no bus.
    {{"-Automation"}, true, kExitNoSessionBus, true, true},
    // Starting as a server goes before unregistering.
    {{"/Embedding", "/Unregserver"}, true, kExitNoSessionBus, true, true},
    {{"-Regserver"}, true, kExitOk, true, false},
    // A command line the program cannot follow.
    {{"--simulate"}, false, kExitUsage, true, false},
    {{"--simulate", "/nonexistent/display"}, false, kExitUsage, true, false},
};

TEST_F(AutomationAppTest, RegisteringUnregisteringAndFailedStartsShowNoWindow) {
  for (const QuietStart& start : kQuietStarts) {
    std::string trace = start.noSessionBus ? "no bus:" : "";
    for (const std::string& arg : start.args) trace += " " + arg;
    SCOPED_TRACE(trace);
    // Registered beforehand, so that unregistering has something to remove.
    const std::string executable = QCoreApplication::applicationFilePath().toStdString();
    ASSERT_TRUE(UpdateRegistryAll(true, "/elsewhere/dotlink"));
    ASSERT_TRUE(RegisterTypeLib());
    m_boxes.asked.clear();
    const int windowsBefore = m_windows.Shown();

    CTestApp app;
    app.m_bNoSessionBus = start.noSessionBus;
    // A start that wrongly runs the dialog ends here instead of waiting for
    // a user.
    QTimer unexpectedDialog;
    unexpectedDialog.setSingleShot(true);
    QObject::connect(&unexpectedDialog, &QTimer::timeout, [&app] {
      if (auto* dlg = qobject_cast<CDotlinkDlg*>(app.m_pMainWnd)) dlg->done(0);
    });
    unexpectedDialog.start(0);
    EXPECT_EQ(Run(app, start.args), start.status);
    EXPECT_EQ(m_windows.Shown(), windowsBefore);
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_EQ(NameOwner(kService), QString());

    EXPECT_EQ(Exists(ServiceFilePath()), start.registered);
    EXPECT_EQ(Exists(InterfaceFilePath()), start.registered);
    if (start.registered && start.status == kExitOk) {
      EXPECT_EQ(ReadFile(ServiceFilePath()), ServiceFileText(executable));
      EXPECT_NE(ReadFile(ServiceFilePath()).find(ExecLineOf(executable)), std::string::npos);
      EXPECT_EQ(ReadFile(InterfaceFilePath()), TypeLibraryText());
    }
    if (start.oleMessage) {
      ASSERT_EQ(m_boxes.asked.size(), 1u);
      EXPECT_EQ(m_boxes.asked[0].text, QString::fromLatin1(kStrOleInitFailed));
      // The program has no name of its own: the executable's names it.
      EXPECT_EQ(m_boxes.asked[0].caption, QCoreApplication::applicationName());
      EXPECT_EQ(m_boxes.asked[0].caption, QStringLiteral("automation_test"));
      EXPECT_EQ(m_boxes.asked[0].buttons, MB_OK);
    } else {
      EXPECT_TRUE(m_boxes.asked.empty());
    }
  }
}

TEST_F(AutomationAppTest, PlainStartRegistersThenRunsTheDialogUntilClosed) {
  CTestApp app;
  bool closed = false;
  Soon([&] {
    CDotlinkDlg* dlg = ShownDialog(app);
    if (dlg == nullptr) return;
    EXPECT_EQ(ReadFile(ServiceFilePath()),
              ServiceFileText(QCoreApplication::applicationFilePath().toStdString()));
    EXPECT_EQ(ReadFile(InterfaceFilePath()), TypeLibraryText());
    EXPECT_EQ(QCoreApplication::organizationName(),
              QStringLiteral("Local AppWizard-Generated Applications"));
    // Not a server: no name on the bus.
    EXPECT_EQ(app.Factory(), nullptr);
    EXPECT_EQ(NameOwner(kService), QString());

    m_boxes.answer = IDNO;
    dlg->close();
    EXPECT_TRUE(dlg->isVisible());
    m_boxes.answer = IDYES;
    dlg->close();
    closed = true;
  });
  EXPECT_EQ(Run(app, {}), kExitOk);
  EXPECT_TRUE(closed);
  EXPECT_EQ(app.m_nBusConnects, 0);
  EXPECT_EQ(app.m_pMainWnd, nullptr);
}

// Two clients; the newer leaves before the window is closed, the older holds
// the program with its window hidden until it leaves too.
TEST_F(AutomationAppTest, AutomationStartHidesOnCloseWhileAClientHoldsIt) {
  CTestApp app;
  std::unique_ptr<CBusClient> older;
  std::unique_ptr<CBusClient> newer;
  CDotlinkDlg* dlg = nullptr;
  bool held = false;

  Soon([&] {
    dlg = ShownDialog(app);
    if (dlg == nullptr) return;
    EXPECT_EQ(NameOwner(kService), QDBusConnection::sessionBus().baseService());
    older = std::make_unique<CBusClient>();
    newer = std::make_unique<CBusClient>();
    EXPECT_EQ(older->Introspect(kService).type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(newer->Introspect(kService).type(), QDBusMessage::ReplyMessage);
    CDotlinkDlgAutoProxy* olderProxy = app.Factory()->ProxyOf(older->Name());
    if (olderProxy == nullptr) {
      ADD_FAILURE() << "the older client got no proxy";
      older.reset();
      newer.reset();
      dlg->done(0);
      return;
    }
    EXPECT_EQ(olderProxy->m_pDialog, dlg);
    EXPECT_EQ(Port(*dlg).AutoProxy(), app.Factory()->ProxyOf(newer->Name()));

    newer->Leave();
    if (!PumpUntil([&] { return app.Factory()->ProxyCount() == 1; })) {
      ADD_FAILURE() << "the newer client's proxy was not released";
    }
    EXPECT_EQ(Port(*dlg).AutoProxy(), olderProxy);

    dlg->close();  // answered Yes
    EXPECT_FALSE(dlg->isVisible());
    When([&] { return app.IsHolding(); },
         [&] {
           // The dialog's loop has ended; the program lives on, out of sight.
           EXPECT_EQ(app.m_pMainWnd, dlg);
           EXPECT_FALSE(dlg->isVisible());
           EXPECT_EQ(app.LockCount(), 1);
           EXPECT_EQ(NameOwner(kService), QDBusConnection::sessionBus().baseService());
           held = true;
           older->Leave();
           // With the last client gone the program ends; should it wait on,
           // the test ends it rather than hang.
           When([&] { return app.LockCount() == 0; },
                [&] {
                  Soon([] {
                    ADD_FAILURE() << "the program waited on after its last client";
                    QCoreApplication::exit(0);
                  });
                });
         });
  });
  EXPECT_EQ(Run(app, {"-Automation"}), kExitOk);
  EXPECT_TRUE(held);
  EXPECT_EQ(m_boxes.asked.size(), 1u);  // the one question before closing
  EXPECT_EQ(app.LockCount(), 0);
  // The name goes with the program; a start as a server registers nothing.
  EXPECT_EQ(NameOwner(kService), QString());
  EXPECT_FALSE(Exists(ServiceFilePath()));
}

TEST_F(AutomationAppTest, SimulateShowsTheFolderAsTheDisplay) {
  std::error_code error;
  ASSERT_TRUE(std::filesystem::create_directories(m_dataHome.Path() + "/display/U Disk", error));
  const CScopedEnv virtualTime("DOTLINK_VIRTUAL_TIME", "1");
  CTestApp app;
  bool listed = false;
  Soon([&] {
    CDotlinkDlg* dlg = ShownDialog(app);
    if (dlg == nullptr) return;
    listed = PumpUntil([&] { return Port(*dlg).RowName(0) == "U Disk"; });
    dlg->close();
  });
  EXPECT_EQ(Run(app, {"--simulate", m_dataHome.Path() + "/display", "--verbose"}), kExitOk);
  EXPECT_TRUE(listed);
  EXPECT_TRUE(app.m_cmdInfo.m_bVerbose);
}

// The real executable, as a user or the bus starts it.
class AutomationProgramTest : public ::testing::Test {
 protected:
  // Runs the program to its end; -1 when it did not end (it showed a
  // window, which nobody here closes).
  static int RunProgram(const QString& program, const QStringList& args,
                        const QProcessEnvironment& environment) {
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.start(program, args);
    if (!process.waitForFinished(30000)) {
      process.kill();
      process.waitForFinished();
      return -1;
    }
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  }

  static QProcessEnvironment Environment() { return QProcessEnvironment::systemEnvironment(); }
};

TEST_F(AutomationProgramTest, RegistersAndUnregistersWithoutAWindow) {
  CTempDataHome dataHome;
  const QString program = QStringLiteral(DOTLINK_EXE);
  const std::string executable = std::filesystem::canonical(DOTLINK_EXE).string();

  ASSERT_EQ(RunProgram(program, {QStringLiteral("/RegServer")}, Environment()), 0);
  EXPECT_EQ(ReadFile(ServiceFilePath()),
            "[D-BUS Service]\nName=Dotlink.Application\n" + ExecLineOf(executable));
  EXPECT_EQ(ReadFile(InterfaceFilePath()), TypeLibraryText());

  ASSERT_EQ(RunProgram(program, {QStringLiteral("-unregserver")}, Environment()), 0);
  EXPECT_FALSE(Exists(ServiceFilePath()));
  EXPECT_FALSE(Exists(InterfaceFilePath()));
}

std::vector<std::string> CommandLineOf(qint64 pid) {
  const std::string raw = ReadFile("/proc/" + std::to_string(pid) + "/cmdline");
  std::vector<std::string> args;
  std::string arg;
  for (char c : raw) {
    if (c == '\0') {
      args.push_back(arg);
      arg.clear();
    } else {
      arg.push_back(c);
    }
  }
  return args;
}

TEST_F(AutomationProgramTest, TheBusStartsTheRegisteredProgramForAClient) {
  // The bus of this test reads its activation files from the data home it
  // was started with.
  const char* busDataHome = std::getenv("XDG_DATA_HOME");
  ASSERT_TRUE(busDataHome != nullptr && busDataHome[0] == '/')
      << "the automation tests run inside a session bus: tests/ui/automation_session.sh";
  ASSERT_TRUE(QDBusConnection::sessionBus().isConnected());

  // Where the program is installed should not matter, even in a folder whose
  // name the activation file has to quote.
  std::string copies = std::filesystem::temp_directory_path().string() + "/dotlink-copy.XXXXXX";
  ASSERT_NE(::mkdtemp(copies.data()), nullptr);
  std::error_code error;
  std::filesystem::create_directories(copies + "/my apps", error);
  const std::string copy = copies + "/my apps/dotlink";
  ASSERT_TRUE(std::filesystem::copy_file(DOTLINK_EXE, copy, error)) << error.message();

  for (const std::string& executable : {std::filesystem::canonical(DOTLINK_EXE).string(), copy}) {
    SCOPED_TRACE(executable);
    const QString program = QString::fromStdString(executable);
    ASSERT_EQ(RunProgram(program, {QStringLiteral("-Regserver")}, Environment()), 0);

    CBusClient client;
    const QDBusMessage reload = client.Bus().call(QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ReloadConfig")));
    ASSERT_EQ(reload.type(), QDBusMessage::ReplyMessage);

    const QDBusMessage reply = client.Introspect(kService);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << qPrintable(reply.errorMessage());
    EXPECT_TRUE(
        reply.arguments().value(0).toString().contains(QString::fromLatin1(kDispatchInterfaceXml)));
    const QDBusReply<uint> pid = client.Bus().interface()->servicePid(kService);
    ASSERT_TRUE(pid.isValid());
    EXPECT_EQ(CommandLineOf(pid.value()), (std::vector<std::string>{executable, "-Automation"}));

    // Nobody can close its window here.
    ::kill(static_cast<pid_t>(pid.value()), SIGTERM);
    EXPECT_TRUE(PumpUntil([&] { return NameOwner(kService).isEmpty(); }));
    EXPECT_EQ(RunProgram(program, {QStringLiteral("-Unregserver")}, Environment()), 0);
    EXPECT_FALSE(Exists(ServiceFilePath()));
  }
  std::filesystem::remove_all(copies, error);
}

}  // namespace
