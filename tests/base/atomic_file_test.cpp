// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/atomic_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <iterator>
#include <string>

namespace {

// Each test gets a fresh folder under /tmp, removed afterwards.
class AtomicFileTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp fills in the XXXXXX of `pattern` in place, so `pattern` then names the made folder.
    char pattern[] = "/tmp/dotlink-atomic-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_dir = pattern;
  }
  void TearDown() override {
    ::chmod(m_dir.c_str(), 0700);
    for (const std::string& name : Entries()) ::unlink((m_dir + "/" + name).c_str());
    ::rmdir(m_dir.c_str());
  }
  // Names starting with '.' are skipped, which leaves out "." and "..".
  std::vector<std::string> Entries() const {
    std::vector<std::string> names;
    DIR* dir = ::opendir(m_dir.c_str());
    while (dirent* entry = ::readdir(dir))
      if (entry->d_name[0] != '.') names.push_back(entry->d_name);
    ::closedir(dir);
    return names;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::string m_dir;
};

TEST_F(AtomicFileTest, ReplacesTheTargetWholeAndLeavesNoTemporaryFile) {
  const std::string target = m_dir + "/A.TXT";
  // The old content is longer than the new, so a whole replacement is told apart from an overwrite
  // that keeps a tail.
  std::ofstream(target) << "old content that is longer";
  // The explicit length 9 keeps the embedded NUL and the bytes after it.
  const std::string content("new\0bytes", 9);
  ASSERT_TRUE(dotlink::WriteFileAtomically(
      target, reinterpret_cast<const std::uint8_t*>(content.data()), content.size()));
  EXPECT_EQ(Read(target), content);
  EXPECT_EQ(Entries(), std::vector<std::string>{"A.TXT"});
}

TEST_F(AtomicFileTest, AnEmptyFileIsStillAFile) {
  const std::string target = m_dir + "/EMPTY.TXT";
  ASSERT_TRUE(dotlink::WriteFileAtomically(target, nullptr, 0));
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_EQ(info.st_size, 0);
}

TEST_F(AtomicFileTest, AFailedRenameLeavesTheTargetAndNoTemporaryFile) {
  // A folder of that name cannot be replaced by a file, even by root.
  const std::string target = m_dir + "/BUSY";
  ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
  const std::uint8_t byte = 'x';
  int error = 0;
  // The reason given is EISDIR, and the folder must still be there afterwards.
  EXPECT_FALSE(dotlink::WriteFileAtomically(target, &byte, 1, &error));
  EXPECT_EQ(error, EISDIR);
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(Entries(), std::vector<std::string>{"BUSY"});
  ::rmdir(target.c_str());
}

TEST_F(AtomicFileTest, ATargetInAMissingFolderFails) {
  const std::uint8_t byte = 'x';
  int error = 0;
  EXPECT_FALSE(dotlink::WriteFileAtomically(m_dir + "/no/such/A.TXT", &byte, 1, &error));
  // A missing parent folder fails with ENOENT, and nothing is left in the test folder.
  EXPECT_EQ(error, ENOENT);
  EXPECT_TRUE(Entries().empty());
}

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  // Masked with 07777 to keep permission and special bits. lstat looks at a link itself. Gives 0
  // when the path is missing.
  return ::lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

TEST_F(AtomicFileTest, AReplacedFileKeepsItsModeANewOneGetsTheUmasksAPrivateOne0600) {
  const std::uint8_t byte = 'x';
  // With umask 027 a new file gets 0666 & ~027 = 0640, as the first case expects.
  const mode_t saved = ::umask(027);
  struct Case {
    const char* name;
    mode_t before;  // 0: no file there
    dotlink::ENewFileMode mode;
    mode_t after;
  };
  const Case cases[] = {
      {"NEW.TXT", 0, dotlink::ENewFileMode::FromUmask, 0640},
      {"SHARED.TXT", 0664, dotlink::ENewFileMode::FromUmask, 0664},
      {"RUN.SH", 0750, dotlink::ENewFileMode::FromUmask, 0750},
      {"CLIP.TXT", 0, dotlink::ENewFileMode::Private, 0600},
      {"CLIP2.TXT", 0644, dotlink::ENewFileMode::Private, 0600},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string target = m_dir + "/" + c.name;
    // A `before` of 0 means no file is made beforehand.
    if (c.before != 0) {
      std::ofstream(target) << "old";
      ASSERT_EQ(::chmod(target.c_str(), c.before), 0);
    }
    ASSERT_TRUE(dotlink::WriteFileAtomically(target, &byte, 1, nullptr, c.mode));
    EXPECT_EQ(ModeOf(target), c.after);
    EXPECT_EQ(Read(target), "x");
  }
  ::umask(saved);
}

TEST_F(AtomicFileTest, ALinkAtTheTargetIsReplacedNeverWrittenThrough) {
  const std::string victim = m_dir + "/VICTIM.TXT";
  std::ofstream(victim) << "precious";
  ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
  const std::string target = m_dir + "/A.TXT";
  ASSERT_EQ(::symlink(victim.c_str(), target.c_str()), 0);
  const std::uint8_t byte = 'x';
  ASSERT_TRUE(dotlink::WriteFileAtomically(target, &byte, 1));
  EXPECT_EQ(Read(victim), "precious");
  EXPECT_EQ(Read(target), "x");
  struct stat info {};
  ASSERT_EQ(::lstat(target.c_str(), &info), 0);
  // lstat shows a regular file at the target, so the link itself was replaced.
  EXPECT_TRUE(S_ISREG(info.st_mode));
}

TEST_F(AtomicFileTest, AFailedWriteSaysWhyAndLeavesTheTarget) {
  const std::string target = m_dir + "/A.TXT";
  std::ofstream(target) << "first";
  // A file size limit stops the write part way, as a full disk would.
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // SIGXFSZ is ignored so that exceeding the limit makes the write fail with EFBIG instead of
  // killing the test process.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 4;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const std::string content = "second, longer";
  int error = 0;
  const bool wrote = dotlink::WriteFileAtomically(
      target, reinterpret_cast<const std::uint8_t*>(content.data()), content.size(), &error);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(wrote);
  EXPECT_EQ(error, EFBIG);
  EXPECT_EQ(Read(target), "first");
  EXPECT_EQ(Entries(), std::vector<std::string>{"A.TXT"});
}

}  // namespace
