// dotlink-cli: lists, copies and pastes display files from a terminal. It is
// a client of the device worker exactly as the window is: it connects the
// same way and sends the same requests.
#include <cstdio>
#include <string>

#include "cli/command_line.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/interrupt.h"
#include "cli/progress.h"
#include "cli/session.h"
#include "link/probe_report.h"
#include "sim/simulator.h"
#include "worker/request_outcome.h"

int main(int argc, char** argv) {
  dotlink::CommandLine line;
  if (!dotlink::ParseCommandLine(argc, argv, &line)) {
    std::fputs(dotlink::kUsageText, stderr);
    return kExitUsage;
  }
  if (line.command == dotlink::ECommand::Help) {
    std::fputs(dotlink::kUsageText, stdout);
    return kExitOk;
  }
  if (line.command == dotlink::ECommand::Version) {
    std::printf("dotlink-cli %s\n", DOTLINK_VERSION);
    return kExitOk;
  }
  // Without it Ctrl+C still ends the program, only not between requests.
  dotlink::InstallInterruptHandler();

  dotlink::sim::CSimulator simulator;
  if (line.simulated && !simulator.Install(line.simulateFolder)) {
    std::fprintf(stderr, "Cannot simulate a display from %s\n", line.simulateFolder.c_str());
    return kExitUsage;
  }
  CSession session;
  if (!session.Connect()) {
    // Then the plain words for why: no bridge, no access, no display...
    std::fprintf(stderr, "%s\n", dotlink::kStatusNotOpen);
    for (const std::string& words : dotlink::DescribeProbe(session.Probe()))
      std::fprintf(stderr, "%s\n", words.c_str());
    return kExitNoDisplay;
  }
  if (dotlink::InterruptRequested()) {
    std::fputs("Interrupted.\n", stderr);
    return dotlink::InterruptExitStatus();
  }

  const dotlink::CProgress progress = dotlink::CProgress::ForStandardError();
  const std::vector<std::string>& operands = line.operands;
  switch (line.command) {
    case dotlink::ECommand::List:
      return dotlink::RunList(session, operands[0]);
    case dotlink::ECommand::Get:
      return dotlink::RunGet(session, operands[0], operands[1], progress);
    case dotlink::ECommand::GetTree:
      return dotlink::RunGetTree(session, operands[0], operands[1], progress);
    case dotlink::ECommand::Put:
      return dotlink::RunPut(session, operands, progress);
    case dotlink::ECommand::Help:
    case dotlink::ECommand::Version:
      break;
  }
  return kExitUsage;
}
