// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/command_line.h"

#include <string_view>

#include "base/translation.h"
#include "cli/cli_paths.h"
#include "link/device_path.h"

namespace dotlink {

namespace {

// A device path in the window's form names a storage by its exact name: the
// top level "\" alone, or "\U Disk" or "\SD Card" followed by nothing or a
// backslash. Otherwise `problem` says what is wrong.
bool NamesAStorage(const std::string& windowPath, std::string* problem) {
  // The top level alone stands for every storage at once and needs no name check.
  if (windowPath == "\\") return true;
  // The search starts at index 1 to skip the leading backslash, so the storage name runs up to the
  // next backslash or to the end: "\SD Card\X" gives end 8 and substr(1, 7), "SD Card".
  const std::size_t end = windowPath.find('\\', 1);
  const std::string storage =
      windowPath.substr(1, end == std::string::npos ? std::string::npos : end - 1);
  if (StorageNamed(storage) != EStorage::None) return true;
  // TRANSLATORS: the storages' names stay as the display names them.
  *problem = Format(Tr("No such storage: %s (the storages are \"%s\" and \"%s\")"), storage.c_str(),
                    std::string(kUDiskName).c_str(), std::string(kSDCardName).c_str());
  // Only here is `problem` written; every true return leaves it untouched.
  return false;
}

}  // namespace

// TRANSLATORS: the commands (ls, get, put, doctor), options, DEVICE-DIR and the
// like, the storages' names and the exit statuses stay as they are.
const char kUsageText[] =
    N_("Usage:\n"
       "  dotlink-cli [OPTIONS] ls DEVICE-DIR\n"
       "  dotlink-cli [OPTIONS] get [-i|-n] DEVICE-FILE LOCAL-FILE\n"
       "  dotlink-cli [OPTIONS] get -r [-i|-n] DEVICE-DIR LOCAL-DIR\n"
       "  dotlink-cli [OPTIONS] put [-i|-n] LOCAL-FILE... DEVICE-DIR\n"
       "  dotlink-cli [OPTIONS] doctor\n"
       "  dotlink-cli --help | --version\n"
       "\n"
       "ls      lists a directory of the display; the top level lists the storages\n"
       "get     copies one display file to LOCAL-FILE; with -r, copies DEVICE-DIR\n"
       "        and everything below it into LOCAL-DIR (made if missing)\n"
       "put     pastes one or more local files into a display directory\n"
       "doctor  tells what this computer has for the display, one fact per line:\n"
       "        the bridges and who holds them, permissions, the udev rule,\n"
       "        BRLTTY, RealtimeKit, the transport, the chip, and last a connect\n"
       "        probe (success only when a display answered); each line starts\n"
       "        with ok, problem (and what to do) or note. Send its output with\n"
       "        a request for help.\n"
       "\n"
       "Device paths name a storage, exactly \"U Disk\" or \"SD Card\", and what is\n"
       "below it: \\U Disk\\BOOKS\\ or /U Disk/BOOKS/ (the trailing separator of a\n"
       "directory is optional), and \\ or / alone for the top level, which lists\n"
       "the storages.\n"
       "\n"
       "A failure says why after its message, for example\n"
       "\"Create file error! (Permission denied)\". get checks that LOCAL-FILE can be\n"
       "written before it fetches anything, and a file the display does not have\n"
       "is an error. get -r saves a name without its trailing blanks and dots,\n"
       "never follows a symbolic link below LOCAL-DIR, and stops at loops and\n"
       "after 4096 listings. put refuses a second file with the same display name.\n"
       "\n"
       "With several files, a failed file is reported and the others still go;\n"
       "Ctrl+C (or SIGTERM, SIGHUP) stops once the current request has ended,\n"
       "leaving no partial file. Ctrl+Z suspends the program at that same point;\n"
       "fg goes on with the next file. On a terminal a line before each file gives\n"
       "the time left, exact for a paste and a lower bound for a copy.\n"
       "\n"
       "get and put replace a file that exists already, as cp does.\n"
       "-i, --interactive  ask first about each name that exists already:\n"
       "                   replace, skip, replace all or skip all (without a\n"
       "                   terminal to ask on, skip it as -n does)\n"
       "-n, --no-clobber   never replace: skip each name that exists already\n"
       "                   and count it in the summary\n"
       "\n"
       "OPTIONS, before the command:\n"
       "--simulate DIR  talk to a simulated display whose storages are the\n"
       "                folders 'U Disk' and 'SD Card' inside DIR\n"
       "--verbose       also say on standard error whether the transfers run\n"
       "                with real-time priority\n"
       "--trace FILE    write every report to and from the display into FILE,\n"
       "                one line each, to send with a report of a display that\n"
       "                misbehaves (it holds the files' contents: only you\n"
       "                may read it)\n"
       "--no-borrow     leave the display to BRLTTY when BRLTTY holds it,\n"
       "                instead of borrowing it until dotlink-cli ends\n"
       "\n"
       "Exit status: 0 success; 1 a listing or a file failed; 2 usage;\n"
       "3 no display answered, or the connection was lost; 130 interrupted\n"
       "by Ctrl+C (143 by SIGTERM, 129 by SIGHUP).\n");

// The reset leaves command at Help, so an early true return after --help or -h means Help without
// setting anything.
bool ParseCommandLine(int argc, const char* const* argv, CommandLine* parsed) {
  *parsed = CommandLine();
  int arg = 1;
  if (arg < argc) {
    const std::string_view first = argv[arg];
    // --help, -h and --version count only as the very first word; after an option they fall
    // through to be taken as the command word.
    if (first == "--help" || first == "-h") return true;
    if (first == "--version") {
      parsed->command = ECommand::Version;
      return true;
    }
  }
  // The options, each at most once, in either order.
  for (;;) {
    // Past the last word, option is "", which matches no branch and ends the loop.
    const std::string_view option = arg < argc ? argv[arg] : "";
    // Each branch also needs its option not seen yet, so a repeated option breaks out of the loop
    // and is then read as the command word, which matches no command and gives false.
    if (option == "--simulate" && arg + 1 < argc && !parsed->simulated) {
      parsed->simulated = true;
      parsed->simulateFolder = argv[arg + 1];
      arg += 2;
    } else if (option == "--verbose" && !parsed->verbose) {
      parsed->verbose = true;
      ++arg;
    } else if (option == "--no-borrow" && parsed->mayBorrow) {
      parsed->mayBorrow = false;
      ++arg;
    } else if (option == "--trace" && arg + 1 < argc && parsed->traceFile.empty() &&
               *argv[arg + 1] != '\0') {
      parsed->traceFile = argv[arg + 1];
      arg += 2;
    } else {
      break;
    }
  }
  // Options with no command word after them are a usage error.
  if (arg >= argc) return false;
  const std::string_view command = argv[arg++];
  // The command's options, before its operands: -r for get once, -i and -n
  // for get and put ("--" ends them, for a file called "-n").
  bool recursive = false;
  // Only get and put read command options; for ls and doctor every word after the command is an
  // operand, even one starting with '-'.
  const bool transfers = command == "get" || command == "put";
  for (; transfers && arg < argc; ++arg) {
    const std::string_view option = argv[arg];
    // A second -r, or -r after put, matches no branch and ends the option words, so it becomes the
    // first operand.
    if (option == "-r" && command == "get" && !recursive) {
      recursive = true;
    } else if (option == "-i" || option == "--interactive") {
      // -i and -n overwrite each other, so with "-i -n" the later one, Never, stands.
      parsed->replace = EReplace::Ask;
    } else if (option == "-n" || option == "--no-clobber") {
      parsed->replace = EReplace::Never;
    } else {
      // "--" itself is consumed; any other word that ends the options stays as the first operand.
      if (option == "--") ++arg;
      break;
    }
  }
  parsed->operands.assign(argv + arg, argv + argc);
  const std::size_t operands = parsed->operands.size();
  std::string* problem = &parsed->problem;
  // Each command needs its exact operand count; a mismatch falls through to the final false.
  if (command == "ls" && operands == 1) {
    parsed->command = ECommand::List;
    // DeviceDirectory puts the path in directory form first, so "U Disk", "/U Disk" and "\U Disk\"
    // all check the same name.
    return NamesAStorage(DeviceDirectory(parsed->operands[0]), problem);
  }
  if (command == "get" && operands == 2) {
    // The command is set before the checks, so it is filled in even when false comes back.
    parsed->command = recursive ? ECommand::GetTree : ECommand::Get;
    // An empty LOCAL-DIR would put the tree's files at the root: "" + "/A".
    if (recursive)
      return !parsed->operands[1].empty() &&
             NamesAStorage(DeviceDirectory(parsed->operands[0]), problem);
    // A path that ends in a separator names a directory, which only -r
    // copies; so does a storage's name alone.
    const std::string file = DeviceFile(parsed->operands[0]);
    // Three checks in order: the text does not end in a separator, its storage exists, and a
    // backslash after index 0 shows a file below the storage, so "\U Disk" alone fails while "\U
    // Disk\A.TXT" passes.
    return !file.empty() && NamesAStorage(file, problem) && file.find('\\', 1) != std::string::npos;
  }
  if (command == "doctor" && operands == 0) {
    parsed->command = ECommand::Doctor;
    return true;
  }
  // Only the last operand, the display directory, is checked here; the local files are left as
  // typed.
  if (command == "put" && operands >= 2) {
    parsed->command = ECommand::Put;
    return NamesAStorage(DeviceDirectory(parsed->operands.back()), problem);
  }
  // Reached for an unknown command word or a wrong number of operands; `problem` stays empty.
  return false;
}

}  // namespace dotlink
