// SPDX-License-Identifier: GPL-3.0-or-later
// The private temporary folder, the clipboard file written into it, and the
// check a file must pass before it is pasted.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "ui/clipboard/clipboard_file.h"
#include "ui/clipboard/private_temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Reads the whole file as raw bytes, so NULs, 0xFF and CR LF come back exactly as they were
// written.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream opens, truncates, writes and closes within this one statement, so the file
// is complete on return; empty text gives an empty file.
void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Uses lstat, so a symbolic link reports its own mode rather than its target's. The 07777 mask
// drops the file-type bits so the result compares directly with values such as 0700. If lstat
// fails, the test is marked failed and 0 is returned from the zeroed struct.
mode_t ModeOf(const std::string& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// A scratch folder, and the environment variables the temporary folder is
// taken from, set for one test and put back afterwards.
class ClipboardFilesFixture : public testing::Test {
 protected:
  // mkdtemp rewrites the XXXXXX in the array in place, which is why the pattern is a writable char
  // array. The two variables are saved before any test can change them.
  void SetUp() override {
    char pattern[] = "/tmp/dotlink-clipboard-test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_root = pattern;
    Save("XDG_RUNTIME_DIR");
    Save("TMPDIR");
  }
  // Restores each saved variable, or unsets it if it was absent. Owner permissions are added back
  // before removal because some tests leave folders at 0500, which would stop remove_all from
  // deleting what is inside them.
  void TearDown() override {
    for (const auto& [name, value] : m_saved) {
      if (value)
        ::setenv(name.c_str(), value->c_str(), 1);
      else
        ::unsetenv(name.c_str());
    }
    std::error_code ignored;
    fs::permissions(m_root, fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(m_root, ignored);
  }
  // An unset variable is stored as nullopt, not as an empty string, so that TearDown unsets it
  // again instead of setting it to "".
  void Save(const std::string& name) {
    const char* value = std::getenv(name.c_str());
    m_saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
  }
  // The runtime folder in the scratch folder, made 0700 as a session has it.
  std::string UseRuntimeDir() {
    // Expects mkdir to succeed, so each test may call this at most once.
    const std::string run = m_root + "/run";
    EXPECT_EQ(::mkdir(run.c_str(), 0700), 0);
    ::setenv("XDG_RUNTIME_DIR", run.c_str(), 1);
    return run;
  }

  std::string m_root;
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

using PrivateTempDirTest = ClipboardFilesFixture;

TEST_F(PrivateTempDirTest, IsCreatedPrivateInTheRuntimeFolder) {
  const std::string run = UseRuntimeDir();
  // With the umask 0277, a plain mkdir at 0700 would give 0500. Expecting 0700 shows that the mode
  // is set regardless of the umask.
  const mode_t mask = ::umask(0077 | 0200);  // a umask that would take the owner's write bit
  std::string dir;
  const bool made = PrivateTempDir(&dir);
  ::umask(mask);
  ASSERT_TRUE(made);
  EXPECT_EQ(dir, run + "/dotlink/");
  EXPECT_EQ(ModeOf(run + "/dotlink"), 0700u);
  // Found again as it is.
  std::string again;
  // The second call finds the folder already present and must give back the same path.
  ASSERT_TRUE(PrivateTempDir(&again));
  EXPECT_EQ(again, dir);
}

TEST_F(PrivateTempDirTest, TrailingSlashOfTheRuntimeFolderIsNotDoubled) {
  const std::string run = UseRuntimeDir();
  ::setenv("XDG_RUNTIME_DIR", (run + "//").c_str(), 1);
  std::string dir;
  ASSERT_TRUE(PrivateTempDir(&dir));
  EXPECT_EQ(dir, run + "/dotlink/");
}

TEST_F(PrivateTempDirTest, WithoutAnAbsoluteRuntimeFolderUsesAUserFolderInTheSystemTemp) {
  // Three cases: unset, empty and relative. Each must fall back to TMPDIR plus "/dotlink-<euid>".
  // From the second case on, the folder already exists, so the finding path is tested as well.
  for (const char* runtime : {static_cast<const char*>(nullptr), "", "relative/run"}) {
    if (runtime)
      ::setenv("XDG_RUNTIME_DIR", runtime, 1);
    else
      ::unsetenv("XDG_RUNTIME_DIR");
    ::setenv("TMPDIR", m_root.c_str(), 1);
    std::string dir;
    ASSERT_TRUE(PrivateTempDir(&dir)) << (runtime ? runtime : "(unset)");
    const std::string expected = m_root + "/dotlink-" + std::to_string(::geteuid());
    EXPECT_EQ(dir, expected + "/");
    EXPECT_EQ(ModeOf(expected), 0700u);
  }
}

TEST_F(PrivateTempDirTest, RefusesWhatIsNotAPrivateFolderOfTheUser) {
  const std::string run = UseRuntimeDir();
  const std::string target = run + "/dotlink";
  const std::string elsewhere = m_root + "/elsewhere";
  ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
  struct Case {
    const char* what;
    void (*plant)(const std::string& target, const std::string& elsewhere);
  };
  // Each case plants one kind of non-private entry at the target. A link is refused even when it
  // points to a private 0700 folder.
  const Case cases[] = {
      {"a link to a private folder",
       [](const std::string& t, const std::string& e) {
         ASSERT_EQ(::symlink(e.c_str(), t.c_str()), 0);
       }},
      {"a dangling link",
       [](const std::string& t, const std::string& e) {
         ASSERT_EQ(::symlink((e + "/none").c_str(), t.c_str()), 0);
       }},
      {"a file", [](const std::string& t, const std::string&) { WriteText(t, "x"); }},
      {"a folder others may enter",
       [](const std::string& t, const std::string&) {
         ASSERT_EQ(::mkdir(t.c_str(), 0700), 0);
         ASSERT_EQ(::chmod(t.c_str(), 0755), 0);
       }},
      {"a folder the group may write",
       [](const std::string& t, const std::string&) {
         ASSERT_EQ(::mkdir(t.c_str(), 0700), 0);
         ASSERT_EQ(::chmod(t.c_str(), 0730), 0);
       }},
      {"a folder the user cannot write",
       [](const std::string& t, const std::string&) {
         ASSERT_EQ(::mkdir(t.c_str(), 0700), 0);
         ASSERT_EQ(::chmod(t.c_str(), 0500), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.plant(target, elsewhere);
    // The sentinel shows that the output string is left alone on refusal.
    std::string dir = "untouched";
    EXPECT_FALSE(PrivateTempDir(&dir));
    EXPECT_EQ(dir, "untouched");
    // A refused folder is left as it was, never repaired.
    struct stat info {};
    ASSERT_EQ(::lstat(target.c_str(), &info), 0);
    // lstat sees a link as a link, so only the planted folders are checked; their mode must still
    // differ from 0700.
    if (S_ISDIR(info.st_mode)) {
      EXPECT_NE(info.st_mode & 0777, 0700u);
    }
    ::chmod(target.c_str(), 0700);
    std::error_code ignored;
    fs::remove_all(target, ignored);
  }
}

TEST_F(PrivateTempDirTest, FailsWhenTheFolderCannotBeCreated) {
  ::setenv("XDG_RUNTIME_DIR", (m_root + "/missing/run").c_str(), 1);
  std::string dir;
  EXPECT_FALSE(PrivateTempDir(&dir));
}

class WriteClipboardFileTest : public ClipboardFilesFixture {
 protected:
  // Each test gets a fresh private folder. m_dir ends in a slash, so names are appended directly.
  void SetUp() override {
    ClipboardFilesFixture::SetUp();
    UseRuntimeDir();
    ASSERT_TRUE(PrivateTempDir(&m_dir));
  }
  bool Write(const std::string& name, const std::string& bytes, std::string* path) {
    // Passes the string's size, so bytes after an embedded NUL are kept.
    return WriteClipboardFile(m_dir, name, reinterpret_cast<const std::uint8_t*>(bytes.data()),
                              bytes.size(), path);
  }
  // Everything in the folder except the given names: leftovers of a write.
  std::vector<std::string> Leftovers(std::initializer_list<std::string> known) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(m_dir)) {
      const std::string name = entry.path().filename().string();
      if (std::find(known.begin(), known.end(), name) == known.end()) names.push_back(name);
    }
    return names;
  }
  std::string m_dir;
};

TEST_F(WriteClipboardFileTest, WritesThePrivateFileAndGivesItsPath) {
  // The explicit length of 14 keeps the leading NUL byte that the string constructor would
  // otherwise stop at.
  const std::string bytes("\x00\x01 braille \xFF\r\n", 14);
  std::string path;
  ASSERT_TRUE(Write("BOOK.TXT", bytes, &path));
  EXPECT_EQ(path, m_dir + "BOOK.TXT");
  EXPECT_EQ(ReadAll(path), bytes);
  EXPECT_EQ(ModeOf(path), 0600u);
  EXPECT_TRUE(Leftovers({"BOOK.TXT"}).empty());
  // A second copy of the same name replaces the bytes, shorter or not.
  ASSERT_TRUE(Write("BOOK.TXT", "new", &path));
  EXPECT_EQ(ReadAll(path), "new");
  ASSERT_TRUE(Write("BOOK.TXT", "", &path));
  EXPECT_EQ(ReadAll(path), "");
  EXPECT_TRUE(fs::is_regular_file(path));
}

TEST_F(WriteClipboardFileTest, RefusesUnsafeNamesAndWritesNothing) {
  for (const std::string& name : {std::string(), std::string("../escape"), std::string("."),
                                  std::string(".."), std::string("a/b"), std::string("a\0b", 3)}) {
    std::string path = "untouched";
    EXPECT_FALSE(Write(name, "x", &path)) << name;
    EXPECT_EQ(path, "untouched");
  }
  EXPECT_TRUE(Leftovers({}).empty());
  EXPECT_FALSE(fs::exists(m_root + "/run/escape"));
}

TEST_F(WriteClipboardFileTest, ReplacesALinkPlantedAtTheNameInsteadOfWritingThroughIt) {
  const std::string victim = m_root + "/victim.txt";
  WriteText(victim, "precious");
  for (const std::string& link_target : {victim, m_root + "/absent.txt"}) {
    const std::string name = "BOOK.TXT";
    // The link is planted under the exact name the write will use, first to an existing file and
    // then to an absent one.
    ASSERT_EQ(::symlink(link_target.c_str(), (m_dir + name).c_str()), 0);
    std::string path;
    ASSERT_TRUE(Write(name, "display bytes", &path));
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(ReadAll(path), "display bytes");
    EXPECT_EQ(ReadAll(victim), "precious");
    // Writing through the dangling link would have created absent.txt.
    EXPECT_FALSE(fs::exists(m_root + "/absent.txt"));
    // The file is removed so that the next iteration's symlink call does not fail on an existing
    // name.
    fs::remove(path);
  }
}

TEST_F(WriteClipboardFileTest, AFailureLeavesTheEarlierFileAsItWas) {
  std::string path;
  ASSERT_TRUE(Write("BOOK.TXT", "first copy", &path));
  // A folder at the name cannot be replaced by a file.
  ASSERT_EQ(::mkdir((m_dir + "DIR").c_str(), 0700), 0);
  std::string other = "untouched";
  EXPECT_FALSE(Write("DIR", "x", &other));
  EXPECT_EQ(other, "untouched");
  // A folder that cannot be written.
  ASSERT_EQ(::chmod(m_dir.c_str(), 0500), 0);
  const bool wrote = Write("BOOK.TXT", "second copy", &path);
  ASSERT_EQ(::chmod(m_dir.c_str(), 0700), 0);
  if (::geteuid() != 0) {
    EXPECT_FALSE(wrote);  // root writes anywhere
  }
  // The old content is checked only when the write failed, since as root it may have succeeded.
  if (!wrote) {
    EXPECT_EQ(ReadAll(m_dir + "BOOK.TXT"), "first copy");
  }
  EXPECT_TRUE(Leftovers({"BOOK.TXT", "DIR"}).empty());
}

TEST_F(WriteClipboardFileTest, AShortWriteFailsAndLeavesTheEarlierFileAsItWas) {
  std::string path;
  ASSERT_TRUE(Write("BOOK.TXT", "first copy", &path));
  // A file size limit makes the write stop part way, as a full disk would.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Exceeding RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. Ignoring it
  // makes the write fail with an error instead.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  // 4 bytes is less than either copy, so the replacement stops part way.
  small.rlim_cur = 4;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  std::string other = "untouched";
  const bool wrote = Write("BOOK.TXT", "second, longer copy", &other);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_FALSE(wrote);
  EXPECT_EQ(other, "untouched");
  EXPECT_EQ(ReadAll(path), "first copy");
  EXPECT_TRUE(Leftovers({"BOOK.TXT"}).empty());
}

using FileFitsForPasteTest = ClipboardFilesFixture;

TEST_F(FileFitsForPasteTest, TakesOnlyAFreeRegularFileBelowTheLimit) {
  struct Case {
    const char* what;
    std::uint64_t size;
    bool fits;
  };
  const Case cases[] = {{"empty", 0, true},
                        {"10 KiB", 10 * 1024, true},
                        {"one byte below the limit", kClipboardPasteLimit - 1, true},
                        {"exactly the limit", kClipboardPasteLimit, false},
                        {"2 MiB", 2 * 1024 * 1024, false}};
  for (const Case& c : cases) {
    const std::string path = m_root + "/file";
    WriteText(path, "");
    // resize_file sets the size without writing the bytes. The cases show the limit is exclusive:
    // limit minus one fits, the limit itself does not.
    fs::resize_file(path, c.size);
    EXPECT_EQ(FileFitsForPaste(path), c.fits) << c.what;
  }
}

TEST_F(FileFitsForPasteTest, RefusesWhatCannotBeOpenedAlone) {
  const std::string held = m_root + "/held";
  WriteText(held, "small");
  {
    const int holder = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(holder, 0);
    // flock locks belong to the open file description, so this lock conflicts with a separate open
    // made by the check, even within the same process.
    ASSERT_EQ(::flock(holder, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(FileFitsForPaste(held)) << "locked by another program";
    ::close(holder);
  }
  EXPECT_TRUE(FileFitsForPaste(held)) << "free again";
  // The check itself keeps no lock.
  const int after = ::open(held.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(after, 0);
  // Taking the lock again succeeds only if the check released any lock it took.
  EXPECT_EQ(::flock(after, LOCK_EX | LOCK_NB), 0);
  ::close(after);

  EXPECT_FALSE(FileFitsForPaste(m_root + "/missing"));
  EXPECT_FALSE(FileFitsForPaste(m_root)) << "a folder";
  const std::string fifo = m_root + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for reading normally blocks until a writer appears, so the check must refuse it
  // without waiting.
  EXPECT_FALSE(FileFitsForPaste(fifo)) << "a pipe, without hanging";
}

}  // namespace
