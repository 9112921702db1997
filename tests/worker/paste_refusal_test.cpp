// SPDX-License-Identifier: GPL-3.0-or-later
// Why a local file cannot be pasted, as a batch asks before any request:
// what only the file can tell (a folder, a file that cannot be opened, its
// size) against the paste rule, and which reason wins when several apply.
#include "worker/paste_refusal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "base/local_file.h"
#include "tests/worker/device_fixture.h"
#include "worker/request_outcome.h"

namespace device_test {
namespace {

// The transfer buffer less code (3), length byte (1) and "\BIG.BIN" (8).
constexpr std::uintmax_t kRoomForBigBin = 0x100001 - 3 - 1 - 8;

std::string SizedFile(const CTempDir& temp, const std::string& name, std::uintmax_t size) {
  const std::string path = temp.WriteFile(name, {});
  std::filesystem::resize_file(path, size);
  return path;
}

TEST(PasteRefusal, GivesTheFirstReasonThatApplies) {
  CTempDir temp;
  temp.WriteFile("LONGFOLDER/inside.txt", ToBytes("x"));
  // 251 bytes of wire path before the name: too deep for MISSING.TXT.
  const std::string deep = "\\U Disk\\" + std::string(249, 'D') + "\\";
  struct Case {
    std::string file;
    std::string directory;
    std::string reason;
  };
  const Case cases[] = {
      {temp.WriteFile("A.TXT", ToBytes("text")), "\\U Disk\\BOOKS\\", ""},
      // A folder is told as one, whatever its name.
      {(temp.Path() / "LONGFOLDER").string(), "\\U Disk\\", dotlink::kReasonFolder},
      // The name, storage and path need no file: a missing one is told
      // about them first.
      {(temp.Path() / "LONGNAME1.TXT").string(), "\\U Disk\\", dotlink::kReasonNot83},
      {(temp.Path() / "NOWHERE.TXT").string(), "\\", dotlink::kReasonNoStorage},
      {(temp.Path() / "MISSING.TXT").string(), deep, dotlink::kReasonPathTooLong},
      {(temp.Path() / "MISSING.TXT").string(), "\\SD Card\\", dotlink::ErrorText(ENOENT)},
      // The size is the opened file's, against the room its whole path leaves.
      {SizedFile(temp, "BIG.BIN", kRoomForBigBin), "\\U Disk\\", ""},
      {SizedFile(temp, "BIGGER/BIG.BIN", kRoomForBigBin + 1), "\\U Disk\\",
       dotlink::kReasonTooLarge},
      {SizedFile(temp, "DEEPER/BIG.BIN", kRoomForBigBin), "\\U Disk\\BOOKS\\",
       dotlink::kReasonTooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file + " into " + c.directory);
    EXPECT_EQ(dotlink::PasteRefusal(c.file, c.directory), c.reason);
  }
}

// The file is judged through the one way it is opened for a paste, and let
// go again, so the worker can open it next.
TEST(PasteRefusal, OpensTheFileAsThePasteWillAndLetsItGo) {
  CTempDir temp;
  const std::string file = temp.WriteFile("HELD.TXT", ToBytes("held"));
  const int holder = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(dotlink::PasteRefusal(file, "\\U Disk\\"),
            dotlink::ErrorText(dotlink::kErrorFileInUse));
  ::close(holder);

  EXPECT_EQ(dotlink::PasteRefusal(file, "\\U Disk\\"), "");
  EXPECT_TRUE(dotlink::OpenForReading(file).IsOpen());
}

}  // namespace
}  // namespace device_test
