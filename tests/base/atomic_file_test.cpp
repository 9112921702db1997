#include "base/atomic_file.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

class AtomicFileTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dotlink-atomic-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_dir = pattern;
  }
  void TearDown() override {
    ::chmod(m_dir.c_str(), 0700);
    for (const std::string& name : Entries()) ::unlink((m_dir + "/" + name).c_str());
    ::rmdir(m_dir.c_str());
  }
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
  std::ofstream(target) << "old content that is longer";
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
  EXPECT_FALSE(dotlink::WriteFileAtomically(target, &byte, 1));
  struct stat info {};
  ASSERT_EQ(::stat(target.c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(Entries(), std::vector<std::string>{"BUSY"});
  ::rmdir(target.c_str());
}

TEST_F(AtomicFileTest, ATargetInAMissingFolderFails) {
  const std::uint8_t byte = 'x';
  EXPECT_FALSE(dotlink::WriteFileAtomically(m_dir + "/no/such/A.TXT", &byte, 1));
  EXPECT_TRUE(Entries().empty());
}

}  // namespace
