// SPDX-License-Identifier: GPL-3.0-or-later
// The libbrlapi braille server against Debian's real BRLTTY: reading its
// driver and device, borrowing the device through suspend mode and giving it
// back, and what BRLTTY answers when it cannot lend it. BRLTTY drives a
// pseudo-terminal the test holds with its TTY driver, so whether BRLTTY has
// the device open is read from /proc.
#include "worker/brlapi_server.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "tests/brltty/brltty_process.h"
#include "worker/braille_server.h"

namespace {

using brltty_test::AwaitCondition;
using brltty_test::CBrltty;
using brltty_test::CScopedEnvironment;
using dotlink::BrailleServerDevice;
using dotlink::BrailleServerError;
using dotlink::CBrlapiServer;
using dotlink::EBrailleServerError;
using dotlink::IBrailleConnection;

// BRLTTY's name of its TTY driver: what suspending needs (its code "tt" is
// refused).
constexpr const char kDriver[] = "TTY";

class BrlttyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (brltty_test::BrlttyProgram().empty())
      GTEST_SKIP() << "brltty is not installed (Debian: apt-get install brltty); these tests "
                      "run the BrlAPI client against the real BRLTTY";
  }

  // Starts BRLTTY; `apiAuth` as its -A auth=, `clientAuth` for the client
  // that waits for it.
  void StartBrltty(const std::string& apiAuth = "none", const std::string& clientAuth = "") {
    std::string problem;
    ASSERT_TRUE(m_brltty.Start(apiAuth, clientAuth, &problem)) << problem;
  }

  std::unique_ptr<IBrailleConnection> Connect() {
    CBrlapiServer server(m_brltty.Host());
    BrailleServerError error;
    std::unique_ptr<IBrailleConnection> connection = server.Connect(&error);
    EXPECT_NE(connection, nullptr) << error.message;
    return connection;
  }

  BrailleServerDevice Read(IBrailleConnection& connection) {
    BrailleServerDevice device;
    BrailleServerError error;
    EXPECT_TRUE(connection.ReadDevice(&device, &error)) << error.message;
    return device;
  }

  CBrltty m_brltty;
};

TEST_F(BrlttyTest, ReadsTheDriverAndItsDeviceFromTheHostInBrlapiHost) {
  ASSERT_NO_FATAL_FAILURE(StartBrltty());
  // The process-wide server is libbrlapi's, and libbrlapi takes the host
  // from BRLAPI_HOST.
  const CScopedEnvironment host("BRLAPI_HOST", m_brltty.Host());
  BrailleServerError error;
  const std::unique_ptr<IBrailleConnection> connection = dotlink::BrailleServer().Connect(&error);
  ASSERT_NE(connection, nullptr) << error.message;
  const BrailleServerDevice device = Read(*connection);
  EXPECT_EQ(device.driverName, kDriver);
  // The TTY driver opens its device itself, not through BRLTTY's generic
  // input and output, so BRLTTY names no device for it (a USB display's
  // driver goes through them: "usb:vendorIdentifier=...").
  EXPECT_EQ(device.identifier, "");
  EXPECT_TRUE(device.online);
}

TEST_F(BrlttyTest, SuspendLetsTheDeviceGoAndResumeOrClosingTakesItBack) {
  ASSERT_NO_FATAL_FAILURE(StartBrltty());
  std::unique_ptr<IBrailleConnection> connection = Connect();
  ASSERT_NE(connection, nullptr);
  BrailleServerError error;

  // Only the driver's full name suspends it.
  for (const char* wrongName : {"tt", "NoSuchDriver"}) {
    SCOPED_TRACE(wrongName);
    EXPECT_FALSE(connection->Suspend(wrongName, &error));
    EXPECT_EQ(error.kind, EBrailleServerError::Other);
    EXPECT_EQ(error.message, "Invalid parameter");
  }
  EXPECT_TRUE(m_brltty.HoldsTerminal());

  ASSERT_TRUE(connection->Suspend(kDriver, &error)) << error.message;
  ASSERT_TRUE(m_brltty.AwaitTerminal(false)) << "BRLTTY still has " << m_brltty.Terminal();
  BrailleServerDevice device = Read(*connection);
  EXPECT_EQ(device.driverName, kDriver);
  EXPECT_FALSE(device.online);

  ASSERT_TRUE(connection->Resume(&error)) << error.message;
  ASSERT_TRUE(m_brltty.AwaitTerminal(true)) << m_brltty.Log();
  EXPECT_TRUE(Read(*connection).online);

  // A second loan on the same connection, ended by closing it.
  ASSERT_TRUE(connection->Suspend(kDriver, &error)) << error.message;
  ASSERT_TRUE(m_brltty.AwaitTerminal(false));
  connection.reset();
  EXPECT_TRUE(m_brltty.AwaitTerminal(true)) << m_brltty.Log();
}

// libbrlapi 0.8's own suspend call leaves a lock taken that its next suspend
// call in the process waits for forever; the loans run on a thread of their
// own so that such a hang fails the test instead of holding the run up.
TEST_F(BrlttyTest, LendsTheDeviceAgainAndAgainFromOneProcess) {
  ASSERT_NO_FATAL_FAILURE(StartBrltty());
  struct Loans {
    std::atomic<bool> done{false};
    std::string failure;
  };
  const auto loans = std::make_shared<Loans>();
  const std::string host = m_brltty.Host();
  std::thread lender([loans, host] {
    CBrlapiServer server(host);
    for (int round = 0; round < 2 && loans->failure.empty(); ++round) {
      BrailleServerError error;
      const std::unique_ptr<IBrailleConnection> connection = server.Connect(&error);
      if (connection == nullptr || !connection->Suspend(kDriver, &error) ||
          !connection->Resume(&error) || !connection->Suspend(kDriver, &error)) {
        loans->failure = "round " + std::to_string(round) + ": " + error.message;
      }
    }
    loans->done = true;
  });
  if (!AwaitCondition([&] { return loans->done.load(); })) {
    lender.detach();
    FAIL() << "a loan did not come back: the lender hangs";
  }
  lender.join();
  EXPECT_EQ(loans->failure, "");
  // The last round's connection went with its loan.
  EXPECT_TRUE(m_brltty.AwaitTerminal(true)) << m_brltty.Log();
}

TEST_F(BrlttyTest, ASecondBorrowerIsToldTheDeviceIsBusy) {
  ASSERT_NO_FATAL_FAILURE(StartBrltty());
  const std::unique_ptr<IBrailleConnection> first = Connect();
  const std::unique_ptr<IBrailleConnection> second = Connect();
  ASSERT_TRUE(first != nullptr && second != nullptr);
  BrailleServerError error;
  ASSERT_TRUE(first->Suspend(kDriver, &error)) << error.message;

  EXPECT_FALSE(second->Suspend(kDriver, &error));
  EXPECT_EQ(error.kind, EBrailleServerError::Busy);
  EXPECT_EQ(error.message, "Device is busy");
  // Refused, the second client still reads the device and may borrow it
  // once the first has given it back.
  EXPECT_FALSE(Read(*second).online);
  ASSERT_TRUE(first->Resume(&error)) << error.message;
  EXPECT_TRUE(second->Suspend(kDriver, &error)) << error.message;
  EXPECT_TRUE(m_brltty.AwaitTerminal(false));
}

TEST_F(BrlttyTest, ABorrowerThatIsKilledGivesTheDeviceBack) {
  ASSERT_NO_FATAL_FAILURE(StartBrltty());
  int ready[2];
  int hold[2];
  ASSERT_EQ(::pipe2(ready, O_CLOEXEC | O_NONBLOCK), 0);
  ASSERT_EQ(::pipe2(hold, O_CLOEXEC), 0);
  const std::string host = m_brltty.Host();
  const pid_t parent = ::getpid();
  const pid_t borrower = ::fork();
  if (borrower == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(97);
    ::close(ready[0]);
    ::close(hold[1]);
    CBrlapiServer server(host);
    BrailleServerError error;
    const std::unique_ptr<IBrailleConnection> connection = server.Connect(&error);
    const char answer = connection != nullptr && connection->Suspend(kDriver, &error) ? 'S' : 'F';
    if (::write(ready[1], &answer, 1) != 1) ::_exit(98);
    // Holds the loan until killed (or the test ends).
    char end = 0;
    while (::read(hold[0], &end, 1) < 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(hold[0]);
  ASSERT_GT(borrower, 0);

  char answer = 0;
  const bool answered = AwaitCondition([&] { return ::read(ready[0], &answer, 1) == 1; });
  ::close(ready[0]);
  EXPECT_TRUE(answered && answer == 'S') << "the borrower did not suspend BRLTTY";
  EXPECT_TRUE(m_brltty.AwaitTerminal(false));

  ::kill(borrower, SIGKILL);
  int status = 0;
  ::waitpid(borrower, &status, 0);
  ::close(hold[1]);
  EXPECT_TRUE(m_brltty.AwaitTerminal(true)) << m_brltty.Log();
  const std::unique_ptr<IBrailleConnection> connection = Connect();
  ASSERT_NE(connection, nullptr);
  EXPECT_TRUE(Read(*connection).online);
}

// BRLTTY answers a resume before it has the device again, and does not try
// again at once when the device cannot be opened: only `online` tells.
TEST_F(BrlttyTest, ResumeSucceedsEvenWhenTheDeviceIsGone) {
  ASSERT_NO_FATAL_FAILURE(StartBrltty());
  const std::unique_ptr<IBrailleConnection> connection = Connect();
  ASSERT_NE(connection, nullptr);
  BrailleServerError error;
  ASSERT_TRUE(connection->Suspend(kDriver, &error)) << error.message;
  ASSERT_TRUE(m_brltty.AwaitTerminal(false));

  m_brltty.CloseTerminal();
  ASSERT_FALSE(std::ifstream(m_brltty.Terminal()).is_open()) << "the terminal is still there";
  EXPECT_TRUE(connection->Resume(&error)) << error.message;
  EXPECT_FALSE(Read(*connection).online);
}

TEST_F(BrlttyTest, ABrlttyThatDiedFailsTheCallsWithoutEndingTheProgram) {
  ASSERT_NO_FATAL_FAILURE(StartBrltty());
  // SIGPIPE has its default action: a write to the dead server's socket
  // would end this process if the client let the signal through.
  struct sigaction current {};
  ASSERT_EQ(::sigaction(SIGPIPE, nullptr, &current), 0);
  ASSERT_EQ(current.sa_handler, SIG_DFL);

  const std::unique_ptr<IBrailleConnection> connection = Connect();
  ASSERT_NE(connection, nullptr);
  BrailleServerError error;
  ASSERT_TRUE(connection->Suspend(kDriver, &error)) << error.message;
  m_brltty.Kill();

  // The first write may still go out; the answer is the end of the
  // connection, and the writes after it raise SIGPIPE.
  for (int call = 0; call < 3; ++call) {
    SCOPED_TRACE(call);
    error = {};
    EXPECT_FALSE(connection->Resume(&error));
    EXPECT_EQ(error.kind, EBrailleServerError::Other);
    EXPECT_NE(error.message, "");
    BrailleServerDevice device;
    EXPECT_FALSE(connection->ReadDevice(&device, &error));
    EXPECT_FALSE(connection->Suspend(kDriver, &error));
  }
  sigset_t pending;
  sigemptyset(&pending);
  ASSERT_EQ(::sigpending(&pending), 0);
  EXPECT_FALSE(sigismember(&pending, SIGPIPE)) << "a SIGPIPE was left pending";
}

TEST_F(BrlttyTest, AWrongOrMissingKeyIsRefusedWithTheReason) {
  // The server's key is made before BRLTTY starts.
  char pattern[] = "/tmp/dotlink-brlapi-keys-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const std::filesystem::path keys = pattern;
  const std::string serverKey = (keys / "server.key").string();
  const std::string wrongKey = (keys / "wrong.key").string();
  std::ofstream(serverKey) << "3a1f8e2c9b7d4e6f";
  std::ofstream(wrongKey) << "0000000000000000";
  const std::string missingKey = (keys / "missing.key").string();

  StartBrltty("keyfile:" + serverKey, "keyfile:" + serverKey);
  if (!HasFatalFailure()) {
    // libbrlapi takes the key file from BRLAPI_AUTH.
    for (const std::string& key : {wrongKey, missingKey}) {
      SCOPED_TRACE(key);
      const CScopedEnvironment auth("BRLAPI_AUTH", "keyfile:" + key);
      BrailleServerError error;
      EXPECT_EQ(CBrlapiServer(m_brltty.Host()).Connect(&error), nullptr);
      EXPECT_EQ(error.kind, EBrailleServerError::Refused);
      EXPECT_EQ(error.message, "Authentication failed");
    }
    const CScopedEnvironment auth("BRLAPI_AUTH", "keyfile:" + serverKey);
    BrailleServerError error;
    EXPECT_NE(CBrlapiServer(m_brltty.Host()).Connect(&error), nullptr) << error.message;
  }
  std::error_code removeError;
  std::filesystem::remove_all(keys, removeError);
}

// What a user without BRLTTY (or without its BrlAPI) gets: no socket file
// for the local socket, nobody on the TCP port.
TEST(BrlapiServer, NobodyListeningIsNotRunning) {
  const std::string number =
      brltty_test::UnusedBrlapiHost().substr(std::string("127.0.0.1").size());
  struct Case {
    std::string host;
    const char* message;
  };
  const Case cases[] = {
      {"127.0.0.1" + number, "Connection refused"},
      // libbrlapi tries the local socket, then the same number over TCP on
      // the loopback addresses, and tells the local socket's error.
      {number, "connect: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host);
    BrailleServerError error;
    EXPECT_EQ(CBrlapiServer(c.host).Connect(&error), nullptr);
    EXPECT_EQ(error.kind, EBrailleServerError::NotRunning);
    EXPECT_EQ(error.message, c.message);
  }
}

}  // namespace
