// SPDX-License-Identifier: GPL-3.0-or-later
// Storages kept in a host folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "link/command_codes.h"
#include "sim_fixture.h"

namespace dotlink::sim::test {
namespace {

namespace fs = std::filesystem;

// Each test gets a per-process folder under the test temp directory. Its "U Disk" subfolder serves
// as the U-disk storage, and an "SD Card" subfolder, once created, serves as the SD storage.
class HostFolderTest : public SimTest {
 protected:
  void SetUp() override {
    m_root = fs::path(::testing::TempDir()) / ("dotlink_host_folder." + std::to_string(getpid()));
    // Clears a folder left by an earlier run so each test starts with only an empty "U Disk".
    fs::remove_all(m_root);
    fs::create_directories(m_root / "U Disk");
  }
  void TearDown() override { fs::remove_all(m_root); }

  // Creates missing parent folders and writes in binary mode so the content reaches disk
  // unchanged.
  void WriteHostFile(const fs::path& path, const std::string& content) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << content;
  }
  std::string ReadHostFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Attaches a bridge and points its storages at the test folder; calling it again attaches
  // another bridge on the same folder.
  CEmulatedBridge& AttachFolder() {
    CEmulatedBridge& bridge = Attach();
    bridge.UseHostFolder(m_root);
    return bridge;
  }
  // Each helper sends the command, then the matching result request, and returns only the result
  // reply.
  Bytes Listing(const char* path) {
    m_host->Exchange(PathRequest(CMD_LIST_UDISK, path));
    return m_host->Exchange(Code(2 * CMD_UDISK_LIST_RESULT));
  }
  Bytes Read(const char* path) {
    m_host->Exchange(PathRequest(CMD_READ_UDISK, path));
    return m_host->Exchange(Code(2 * CMD_UDISK_READ_RESULT));
  }
  Bytes Write(const char* path, const char* content) {
    m_host->Exchange(WriteRequest(CMD_WRITE_UDISK, path, content));
    return m_host->Exchange(Code(2 * CMD_UDISK_WRITE_RESULT));
  }

  fs::path m_root;
};

// Builds the same type, length, name layout as the records in the display tests, for several
// records at once.
Bytes Records(std::initializer_list<std::pair<std::uint8_t, std::string>> records) {
  Bytes bytes;
  for (const auto& [type, name] : records) {
    bytes.push_back(type);
    bytes.push_back(static_cast<std::uint8_t>(name.size()));
    bytes.insert(bytes.end(), name.begin(), name.end());
  }
  return bytes;
}

// Only names that fit 8.3 in plain upper-case form are listed. A long name, several dots, a
// 4-letter extension, a blank, a leading dot, a non-ASCII byte, a symbolic link or a case-only
// duplicate puts the entry in the left-out list instead.
TEST_F(HostFolderTest, ShowsOnlyShortNamesAndSaysWhichItLeftOut) {
  const fs::path uDisk = m_root / "U Disk";
  for (const char* name : {"book.txt", "NOEXT", "LongFileName.txt", "a.b.c", "x.html",
                           "SPACE X.TXT", ".hidden", "dup.txt", "DUP.TXT", "caf\xC3\xA9.txt"}) {
    WriteHostFile(uDisk / name, name);
  }
  WriteHostFile(uDisk / "Books" / "inner.txt", "inner");
  WriteHostFile(uDisk / "Books" / "toolongname.txt", "x");
  WriteHostFile(uDisk / "Long Folder" / "a.txt", "x");
  WriteHostFile(m_root / "outside.txt", "secret");
  fs::create_symlink(m_root / "outside.txt", uDisk / "link.txt");
  CEmulatedBridge& bridge = AttachFolder();

  EXPECT_EQ(Listing("\\"), Reply(CMD_UDISK_LIST_RESULT, Records({{0x20, "BOOK    TXT"},
                                                                 {0x10, "BOOKS   "},
                                                                 {0x20, "DUP     TXT"},
                                                                 {0x20, "NOEXT      "}})));
  EXPECT_EQ(Listing("\\BOOKS"),
            Reply(CMD_UDISK_LIST_RESULT,
                  Records({{0x10, ".       "}, {0x10, "..      "}, {0x20, "INNER   TXT"}})));
  // Of two names that differ only in case, the upper-case one sorts first.
  EXPECT_EQ(Read("\\DUP.TXT"), Reply(CMD_UDISK_READ_RESULT, ToBytes("DUP.TXT")));

  // Root entries come first, then entries inside listed folders. A left-out folder such as "Long
  // Folder" is reported once, and its contents are not listed. "outside.txt" lies outside the
  // storage and is not reported.
  std::vector<std::string> expected;
  // Byte order: a space sorts before any letter.
  for (const char* name : {".hidden", "Long Folder", "LongFileName.txt", "SPACE X.TXT", "a.b.c",
                           "caf\xC3\xA9.txt", "dup.txt", "link.txt", "x.html"}) {
    expected.push_back((uDisk / name).string());
  }
  expected.push_back((uDisk / "Books" / "toolongname.txt").string());
  EXPECT_EQ(bridge.LeftOutHostPaths(), expected);
}

TEST_F(HostFolderTest, NoPathLeadsOutOfTheStorage) {
  const fs::path uDisk = m_root / "U Disk";
  WriteHostFile(m_root / "SECRET.TXT", "secret");
  WriteHostFile(uDisk / "BOOKS" / "A.TXT", "a");
  fs::create_symlink(m_root, uDisk / "UP");
  fs::create_symlink(m_root / "SECRET.TXT", uDisk / "LINK.TXT");
  AttachFolder();

  // Each of these reads as a missing file: parent or "." components, a forward slash, a link to
  // the parent folder, and a link to a file outside.
  for (const char* path : {"\\..\\SECRET.TXT", "\\BOOKS\\..\\..\\SECRET.TXT", "\\.\\BOOKS\\A.TXT",
                           "\\UP\\SECRET.TXT", "\\LINK.TXT", "/../SECRET.TXT", "\\BOOKS/A.TXT"}) {
    SCOPED_TRACE(path);
    EXPECT_EQ(Read(path), Reply(CMD_UDISK_READ_RESULT));
  }
  EXPECT_EQ(Listing("\\.."), Reply(CMD_UDISK_LIST_RESULT));
  EXPECT_EQ(Listing("\\UP"), Reply(CMD_UDISK_LIST_RESULT));
  EXPECT_EQ(Write("\\..\\EVIL.TXT", "evil"), Reply(CMD_UDISK_WRITE_RESULT, {0}));
  EXPECT_EQ(Write("\\UP\\EVIL.TXT", "evil"), Reply(CMD_UDISK_WRITE_RESULT, {0}));
  // Failed writes create nothing outside the storage and leave the outside file as it was.
  EXPECT_FALSE(fs::exists(m_root / "EVIL.TXT"));
  EXPECT_EQ(ReadHostFile(m_root / "SECRET.TXT"), "secret");
}

TEST_F(HostFolderTest, WritesLandInTheFolderForTheNextRun) {
  const fs::path uDisk = m_root / "U Disk";
  WriteHostFile(uDisk / "Books" / "old.txt", "old");
  AttachFolder();
  // The new file keeps the name as sent, inside the existing host folder "Books" found regardless
  // of case.
  EXPECT_EQ(Write("\\BOOKS\\NEW.TXT", "new"), Reply(CMD_UDISK_WRITE_RESULT, {1}));
  EXPECT_EQ(ReadHostFile(uDisk / "Books" / "NEW.TXT"), "new");
  // An existing file is replaced under its host name.
  EXPECT_EQ(Write("\\BOOKS\\OLD.TXT", "replaced"), Reply(CMD_UDISK_WRITE_RESULT, {1}));
  EXPECT_EQ(ReadHostFile(uDisk / "Books" / "old.txt"), "replaced");
  EXPECT_FALSE(fs::exists(uDisk / "Books" / "OLD.TXT"));
  // Only old.txt and NEW.TXT exist, so replacing did not add an upper-case copy.
  EXPECT_EQ(std::distance(fs::directory_iterator(uDisk / "Books"), fs::directory_iterator()), 2);

  // A later run on the same folder sees both.
  CEmulatedBridge& next = AttachFolder();
  std::vector<std::uint8_t> content;
  ASSERT_TRUE(next.ReadStoredFile(StorageId::UDisk, "\\BOOKS\\NEW.TXT", &content));
  EXPECT_EQ(content, ToBytes("new"));
  EXPECT_EQ(Read("\\BOOKS\\OLD.TXT"), Reply(CMD_UDISK_READ_RESULT, ToBytes("replaced")));
}

// Presence follows the folders at each root request: only "U Disk" at first, both once "SD Card"
// exists, and only the SD card after "U Disk" is removed.
TEST_F(HostFolderTest, StorageIsThereWhileItsFolderIs) {
  AttachFolder();
  m_host->Exchange(Code(2 * CMD_LIST_ROOT));
  EXPECT_EQ(m_host->Exchange(Code(2 * CMD_ROOT_RESULT)), Reply(CMD_ROOT_RESULT, {1, 'u'}));
  // An empty storage lists as an acknowledgement with no records, the same reply as a missing
  // folder.
  EXPECT_EQ(Listing("\\"), Reply(CMD_UDISK_LIST_RESULT));
  fs::create_directories(m_root / "SD Card");
  m_host->Exchange(Code(2 * CMD_LIST_ROOT));
  EXPECT_EQ(m_host->Exchange(Code(2 * CMD_ROOT_RESULT)), Reply(CMD_ROOT_RESULT, {2}));
  fs::remove_all(m_root / "U Disk");
  m_host->Exchange(Code(2 * CMD_LIST_ROOT));
  EXPECT_EQ(m_host->Exchange(Code(2 * CMD_ROOT_RESULT)), Reply(CMD_ROOT_RESULT, {1, 's'}));
  // A write to a storage whose folder is gone fails and does not recreate the folder.
  EXPECT_EQ(Write("\\NEW.TXT", "x"), Reply(CMD_UDISK_WRITE_RESULT, {0}));
  EXPECT_FALSE(fs::exists(m_root / "U Disk"));
}

}  // namespace
}  // namespace dotlink::sim::test
