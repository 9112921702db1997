#include "cli/command_line.h"

#include <string_view>

#include "cli/cli_paths.h"

namespace dotlink {

const char kUsageText[] =
    "Usage:\n"
    "  dotlink-cli [--simulate DIR] ls DEVICE-DIR\n"
    "  dotlink-cli [--simulate DIR] get DEVICE-FILE LOCAL-FILE\n"
    "  dotlink-cli [--simulate DIR] get -r DEVICE-DIR LOCAL-DIR\n"
    "  dotlink-cli [--simulate DIR] put LOCAL-FILE... DEVICE-DIR\n"
    "  dotlink-cli --help | --version\n"
    "\n"
    "ls      lists a directory of the display; the top level lists the storages\n"
    "get     copies one display file to LOCAL-FILE; with -r, copies DEVICE-DIR\n"
    "        and everything below it into LOCAL-DIR (made if missing)\n"
    "put     pastes one or more local files into a display directory\n"
    "\n"
    "Device paths name a storage and what is below it: \\U Disk\\BOOKS\\ or\n"
    "/U Disk/BOOKS/ (the trailing separator of a directory is optional), and\n"
    "\\ or / alone for the top level, which lists the storages.\n"
    "\n"
    "With several files, a failed file is reported and the others still go;\n"
    "Ctrl+C (or SIGTERM, SIGHUP) stops once the current request has ended,\n"
    "leaving no partial file. On a terminal a line before each file gives the time left,\n"
    "exact for a paste and a lower bound for a copy.\n"
    "\n"
    "--simulate DIR  talk to a simulated display whose storages are the\n"
    "                folders 'U Disk' and 'SD Card' inside DIR\n"
    "\n"
    "Exit status: 0 success; 1 a listing or a file failed; 2 usage;\n"
    "3 no display answered, or the connection was lost; 130 interrupted\n"
    "by Ctrl+C (143 by SIGTERM, 129 by SIGHUP).\n";

bool ParseCommandLine(int argc, const char* const* argv, CommandLine* parsed) {
  *parsed = CommandLine();
  int arg = 1;
  if (arg < argc) {
    const std::string_view first = argv[arg];
    if (first == "--help" || first == "-h") return true;
    if (first == "--version") {
      parsed->command = ECommand::Version;
      return true;
    }
  }
  if (arg + 1 < argc && std::string_view(argv[arg]) == "--simulate") {
    parsed->simulated = true;
    parsed->simulateFolder = argv[arg + 1];
    arg += 2;
  }
  if (arg >= argc) return false;
  const std::string_view command = argv[arg++];
  bool recursive = false;
  if (command == "get" && arg < argc && std::string_view(argv[arg]) == "-r") {
    recursive = true;
    ++arg;
  }
  parsed->operands.assign(argv + arg, argv + argc);
  const std::size_t operands = parsed->operands.size();
  if (command == "ls" && operands == 1) {
    parsed->command = ECommand::List;
    return true;
  }
  if (command == "get" && operands == 2) {
    parsed->command = recursive ? ECommand::GetTree : ECommand::Get;
    // An empty LOCAL-DIR would put the tree's files at the root: "" + "/A".
    if (recursive) return !parsed->operands[1].empty();
    // A path that ends in a separator names a directory, which only -r copies.
    return !DeviceFile(parsed->operands[0]).empty();
  }
  if (command == "put" && operands >= 2) {
    parsed->command = ECommand::Put;
    return true;
  }
  return false;
}

}  // namespace dotlink
