// dotlink-cli end to end against a simulated display kept in a temporary
// copy of the sample folder. The simulation runs in virtual time.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

class CliTest : public testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/dotlink-cli-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    m_root = pattern;
    m_display = m_root / "display";
    fs::copy(DOTLINK_SAMPLE, m_display, fs::copy_options::recursive);
  }
  void TearDown() override { fs::remove_all(m_root); }

  // Runs dotlink-cli with `args`; `simulate` adds --simulate on the copy.
  CliRun Cli(std::vector<std::string> args, bool simulate = true) {
    if (simulate) args.insert(args.begin(), {"--simulate", m_display.string()});
    const fs::path out = m_root / "stdout", err = m_root / "stderr";
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setenv("DOTLINK_VIRTUAL_TIME", "1", 1);
      ::unsetenv("DOTLINK_BRIDGE_IDS");
      std::vector<char*> argv{const_cast<char*>(DOTLINK_CLI)};
      for (std::string& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      if (!std::freopen(out.c_str(), "w", stdout) || !std::freopen(err.c_str(), "w", stderr))
        ::_exit(99);
      ::execv(DOTLINK_CLI, argv.data());
      ::_exit(98);
    }
    CliRun run;
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = Slurp(out);
    run.err = Slurp(err);
    return run;
  }

  // Every file of the simulated display with its content.
  std::vector<std::pair<std::string, std::string>> DisplayFiles() const {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& entry : fs::recursive_directory_iterator(m_display))
      if (entry.is_regular_file())
        files.emplace_back(fs::relative(entry.path(), m_display).string(), Slurp(entry.path()));
    std::sort(files.begin(), files.end());
    return files;
  }

  fs::path m_root;
  fs::path m_display;
};

TEST_F(CliTest, ListsTheTopLevelAStorageAndADirectoryInEitherPathForm) {
  struct Case {
    const char* path;
    const char* rows;
  };
  const Case cases[] = {
      {"/", "directory\tU Disk\ndirectory\tSD Card\n"},
      {"/U Disk", "directory\tBOOKS\nfile\tNOTES.TXT\nfile\tREADME.TXT\n"},
      {"\\U Disk\\BOOKS\\", "directory\t..\nfile\tCHAPTER1.TXT\nfile\tSTORY.BRL\n"},
      {"/SD Card/", "file\tHELLO.BRL\nfile\tLETTER.TXT\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const CliRun run = Cli({"ls", c.path});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, c.rows);
  }
}

TEST_F(CliTest, AnEmptyDirectoryPrintsNothing) {
  fs::create_directory(m_display / "SD Card" / "EMPTY");
  const CliRun run = Cli({"ls", "/SD Card/EMPTY"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "directory\t..\n");
}

TEST_F(CliTest, A200KiBFileSurvivesARoundTripByteForByte) {
  std::string content(200 * 1024, '\0');
  std::mt19937 random(7);
  for (char& c : content) c = static_cast<char>(random());
  const fs::path local = m_root / "Big.brl";
  std::ofstream(local, std::ios::binary) << content;

  const CliRun put = Cli({"put", local.string(), "/SD Card"});
  ASSERT_EQ(put.status, 0) << put.err;
  EXPECT_EQ(put.err, "Paste file successfully!\n");
  EXPECT_EQ(Slurp(m_display / "SD Card" / "BIG.BRL"), content);

  const fs::path back = m_root / "back.brl";
  const CliRun get = Cli({"get", "/SD Card/BIG.BRL", back.string()});
  ASSERT_EQ(get.status, 0) << get.err;
  EXPECT_EQ(Slurp(back), content);
}

TEST_F(CliTest, RefusedPastesExitOneAndLeaveTheDisplayUnchanged) {
  const auto before = DisplayFiles();
  const fs::path oversize = m_root / "HUGE.TXT";
  std::ofstream(oversize, std::ios::binary) << std::string(0x100000 + 1, 'x');
  const fs::path longName = m_root / "LONGNAME1.txt";
  std::ofstream(longName) << "x";
  struct Case {
    fs::path file;
    const char* message;
  };
  const Case cases[] = {{oversize, "Paste file error!\n"},
                        {longName, "Can't paste this file.\n"},
                        {m_root / "MISSING.TXT", "Paste file error!\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.string());
    const CliRun run = Cli({"put", c.file.string(), "/U Disk/"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.message);
  }
  EXPECT_EQ(DisplayFiles(), before);
}

TEST_F(CliTest, AFailedCopyLeavesNoLocalFile) {
  const fs::path target = m_root / "never.txt";
  // A path on no storage fails in the worker before anything is sent.
  const CliRun run = Cli({"get", "/Other/NOSUCH.TXT", target.string()});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "Copy file error!\n");
  EXPECT_FALSE(fs::exists(target));
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(m_root)) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<fs::path>{"display", "stderr", "stdout"}));
}

TEST_F(CliTest, ExitStatusesForUsageAndForNoDisplay) {
  EXPECT_EQ(Cli({}, false).status, 2);
  EXPECT_EQ(Cli({"ls"}).status, 2);
  EXPECT_EQ(Cli({"frobnicate", "/"}).status, 2);
  EXPECT_EQ(Cli({"get", "/U Disk/", "x"}).status, 2) << "a directory is not a file";
  const CliRun help = Cli({"--help"}, false);
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("Exit status"), std::string::npos);

  // No --simulate: this machine has no bridge attached.
  const CliRun none = Cli({"ls", "/"}, false);
  EXPECT_EQ(none.status, 3);
  EXPECT_EQ(none.err, "Not Open!\n");

  fs::remove_all(m_display / "U Disk");
  fs::remove_all(m_display / "SD Card");
  // A summary of no storage cannot be told from a failed listing.
  const CliRun empty = Cli({"ls", "/"});
  EXPECT_EQ(empty.status, 1);
  EXPECT_EQ(empty.err, "no content\n");
  EXPECT_EQ(empty.out, "");
}

}  // namespace
