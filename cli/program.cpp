// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/program.h"

#include <cstdio>
#include <string>

#include "base/local_file.h"
#include "base/translation.h"
#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/doctor.h"
#include "cli/exit_status.h"
#include "cli/interrupt.h"
#include "cli/progress.h"
#include "cli/report.h"
#include "cli/session.h"
#include "hiduart/hid_trace.h"
#include "link/probe_report.h"
#include "sim/simulator.h"
#include "worker/realtime_scheduling.h"
#include "worker/request_outcome.h"

namespace dotlink {

namespace {

int RunCommand(CSession& session, const CommandLine& line) {
  const CProgress progress = CProgress::ForStandardError();
  const std::vector<std::string>& operands = line.operands;
  switch (line.command) {
    case ECommand::List:
      return RunList(session, operands[0]);
    case ECommand::Get:
      return RunGet(session, operands[0], operands[1], line.replace, progress);
    case ECommand::GetTree:
      return RunGetTree(session, operands[0], operands[1], line.replace, progress);
    case ECommand::Put:
      return RunPut(session, operands, line.replace, progress);
    case ECommand::Help:
    case ECommand::Version:
    case ECommand::Doctor:
      break;
  }
  return kExitUsage;
}

}  // namespace

int RunDotlinkCli(int argc, const char* const* argv) {
  CommandLine line;
  if (!ParseCommandLine(argc, argv, &line)) {
    if (!line.problem.empty()) std::fprintf(stderr, "%s\n", line.problem.c_str());
    std::fputs(Tr(kUsageText), stderr);
    return kExitUsage;
  }
  if (line.command == ECommand::Help) {
    std::fputs(Tr(kUsageText), stdout);
    return kExitOk;
  }
  if (line.command == ECommand::Version) {
    std::printf("dotlink-cli %s\n", DOTLINK_VERSION);
    return kExitOk;
  }
  // Without it Ctrl+C still ends the program, only not between requests.
  InstallInterruptHandler();

  sim::CSimulator simulator;
  if (line.simulated && !simulator.Install(line.simulateFolder)) {
    std::fprintf(stderr, Tr("Cannot simulate a display from %s\n"), line.simulateFolder.c_str());
    return kExitUsage;
  }
  // After the simulated display's clock is in, before the first bridge
  // call; it ends after the session's last.
  CScopedHidTrace trace;
  int traceError = 0;
  if (!line.traceFile.empty() && !trace.Start(line.traceFile, &traceError)) {
    std::fprintf(stderr, Tr("Cannot write a trace to %s (%s)\n"), line.traceFile.c_str(),
                 ErrorText(traceError).c_str());
    return kExitUsage;
  }
  if (line.command == ECommand::Doctor) {
    // Its own connect probe comes last, after what it reads of the desk.
    const int status = RunDoctor(line.mayBorrow, line.verbose);
    SuspendIfRequested();
    return InterruptRequested() ? Interrupted() : status;
  }
  CSession session;
  const bool connected = session.Connect(line.mayBorrow);
  // The worker asked for real-time scheduling with its first request.
  if (line.verbose && session.Realtime().state != ERealtime::NotAsked)
    std::fprintf(stderr, "dotlink-cli: %s\n", DescribeRealtime(session.Realtime()).c_str());
  if (!connected) {
    // Then the plain words for why: no bridge, no access, no display...
    std::fprintf(stderr, "%s\n", Tr(kStatusNotOpen));
    for (const std::string& words : session.ConnectFailure())
      std::fprintf(stderr, "%s\n", words.c_str());
    SuspendIfRequested();
    return kExitNoDisplay;
  }
  if (line.verbose)
    std::fprintf(stderr, "dotlink-cli: transport: %s\n", session.Transport().c_str());
  SuspendIfRequested();
  if (InterruptRequested()) return Interrupted();

  const int status = RunCommand(session, line);
  if (status == kExitNoDisplay) {
    for (const std::string& words : session.LossReasons())
      std::fprintf(stderr, "%s\n", words.c_str());
  }
  // Ctrl+Z during the last request: the program stops after its report and
  // exits when continued.
  SuspendIfRequested();
  return status;
}

}  // namespace dotlink
