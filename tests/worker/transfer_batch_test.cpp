// SPDX-License-Identifier: GPL-3.0-or-later
// Batches of several files, driven as the window drives them: each step is
// carried out on a small stand-in for the display (listings, files) and its
// result handed back.
#include "worker/transfer_batch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "base/local_file.h"
#include "link/device_path.h"

namespace dotlink {
namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteAll(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// A display: directory listings and file contents by window path, and what
// was asked of it.
struct Display {
  std::map<std::string, std::vector<ListingRow>> listings;
  std::map<std::string, std::string> files;
  std::vector<std::string> requests;  // "list X", "copy X", "paste X"
  std::vector<std::string> asked;
  std::vector<EReplaceAnswer> answers;  // in turn; SkipAll once they run out
  std::string lostAt;                   // a request that loses the connection
  std::string stopAfter;                // Escape while this request is under way
  std::vector<std::uint8_t> reply;

  // Runs `batch` to its end.
  void Run(CTransferBatch& batch) {
    for (;;) {
      const BatchStep step = batch.Next();
      if (step.kind == BatchStep::EKind::Finished) return;
      if (step.kind == BatchStep::EKind::Ask) {
        asked.push_back(step.name);
        const EReplaceAnswer answer =
            asked.size() <= answers.size() ? answers[asked.size() - 1] : EReplaceAnswer::SkipAll;
        batch.Answer(answer);
        continue;
      }
      const bool lost = step.source == lostAt;
      if (step.source == stopAfter) batch.Stop();
      switch (step.kind) {
        case BatchStep::EKind::List: {
          requests.push_back("list " + step.source);
          const auto found = listings.find(step.source);
          batch.Listed(lost                      ? EOutcome::Lost
                       : found != listings.end() ? EOutcome::Done
                                                 : EOutcome::Failed,
                       found != listings.end() ? found->second : std::vector<ListingRow>{});
          break;
        }
        case BatchStep::EKind::Copy: {
          requests.push_back("copy " + step.source);
          CopiedFile file;
          const auto found = files.find(step.source);
          file.kind = lost                   ? EOutcome::Lost
                      : found != files.end() ? EOutcome::Done
                                             : EOutcome::Failed;
          if (found != files.end()) {
            reply.assign(found->second.begin(), found->second.end());
            file.content = reply.data();
            file.size = reply.size();
          }
          batch.Copied(file);
          break;
        }
        case BatchStep::EKind::Paste:
          requests.push_back("paste " + std::string(LocalFileName(step.source)));
          batch.Pasted(lost ? EOutcome::Lost : EOutcome::Done);
          break;
        default:
          FAIL();
      }
    }
  }
};

class TransferBatch : public ::testing::Test {
 protected:
  TransferBatch() {
    m_root = fs::temp_directory_path() /
             ("transfer_batch_" + std::to_string(::getpid()) + "_" +
              ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(m_root);
    fs::create_directories(m_root / "pc");
    fs::create_directories(m_root / "out");
  }
  ~TransferBatch() override { fs::remove_all(m_root); }

  std::string Local(const std::string& name, const std::string& content = "x") {
    WriteAll(m_root / "pc" / name, content);
    return (m_root / "pc" / name).string();
  }
  std::string Out() const { return (m_root / "out").string() + "/"; }

  fs::path m_root;
};

// Five files: one whose name does not fit 8.3, one a folder, one whose name
// the display holds already; every answer to the question.
TEST_F(TransferBatch, PasteSkipsWhatCannotGoAndAsksAboutExistingNames) {
  struct Case {
    EReplaceAnswer answer;
    std::vector<std::string> pasted;
    std::string summary;
  };
  const Case cases[] = {
      {EReplaceAnswer::Replace,
       {"A.TXT", "notes.txt", "B.TXT"},
       "3 files pasted, 2 skipped: LONGNAME1.TXT (name does not fit 8.3), PHOTOS (a folder: the "
       "display cannot make folders)."},
      {EReplaceAnswer::ReplaceAll,
       {"A.TXT", "notes.txt", "B.TXT"},
       "3 files pasted, 2 skipped: LONGNAME1.TXT (name does not fit 8.3), PHOTOS (a folder: the "
       "display cannot make folders)."},
      {EReplaceAnswer::Skip,
       {"A.TXT", "B.TXT"},
       "2 files pasted, 3 skipped: LONGNAME1.TXT (name does not fit 8.3), PHOTOS (a folder: the "
       "display cannot make folders), notes.txt (not replaced)."},
      {EReplaceAnswer::SkipAll,
       {"A.TXT", "B.TXT"},
       "2 files pasted, 3 skipped: LONGNAME1.TXT (name does not fit 8.3), PHOTOS (a folder: the "
       "display cannot make folders), notes.txt (not replaced)."},
  };
  fs::create_directories(m_root / "pc" / "PHOTOS");
  const std::vector<std::string> files = {Local("A.TXT"), Local("LONGNAME1.TXT"),
                                          (m_root / "pc" / "PHOTOS").string(), Local("notes.txt"),
                                          Local("B.TXT")};
  for (const Case& c : cases) {
    // The existing name is matched as the display matches names.
    CTransferBatch batch = CTransferBatch::Paste(files, "\\U Disk\\", {"NOTES.TXT", "X.BRL"});
    Display display;
    display.answers = {c.answer};
    display.Run(batch);
    std::vector<std::string> expected;
    for (const std::string& name : c.pasted) expected.push_back("paste " + name);
    EXPECT_EQ(display.requests, expected) << static_cast<int>(c.answer);
    EXPECT_EQ(display.asked, std::vector<std::string>{"notes.txt"});
    EXPECT_EQ(batch.Summary(), c.summary);
    EXPECT_TRUE(batch.AnyTrouble());  // two files could not go
    EXPECT_EQ(batch.FileCount(), 5u);
  }
}

// "all" answers the later clashes without asking; a name pasted earlier in
// the batch is a clash too.
TEST_F(TransferBatch, AllAnswersHoldForTheRestOfTheBatch) {
  fs::create_directories(m_root / "pc" / "two");
  const std::string twin = (m_root / "pc" / "two" / "A.TXT").string();
  WriteAll(twin, "second");
  const std::vector<std::string> files = {Local("A.TXT"), Local("B.TXT"), Local("C.TXT"), twin};
  struct Case {
    EReplaceAnswer answer;
    std::vector<std::string> requests;
  };
  const Case cases[] = {
      {EReplaceAnswer::ReplaceAll, {"paste A.TXT", "paste B.TXT", "paste C.TXT", "paste A.TXT"}},
      {EReplaceAnswer::SkipAll, {"paste A.TXT"}},
  };
  for (const Case& c : cases) {
    CTransferBatch batch = CTransferBatch::Paste(files, "\\U Disk\\", {"B.TXT", "C.TXT"});
    Display display;
    display.answers = {c.answer};
    display.Run(batch);
    EXPECT_EQ(display.asked, std::vector<std::string>{"B.TXT"});
    EXPECT_EQ(display.requests, c.requests);
    EXPECT_FALSE(batch.AnyTrouble());  // skipped by answer only
  }
}

// Escape stops after the request under way; what is done stays done and the
// rest is counted as not started. A lost connection ends it the same way.
TEST_F(TransferBatch, StopAndLossEndAfterTheRequestUnderWay) {
  const std::vector<std::string> files = {Local("A.TXT"), Local("B.TXT"), Local("C.TXT"),
                                          Local("D.TXT")};
  {
    CTransferBatch batch = CTransferBatch::Paste(files, "\\U Disk\\", {});
    Display display;
    display.stopAfter = files[1];
    display.Run(batch);
    EXPECT_EQ(display.requests, (std::vector<std::string>{"paste A.TXT", "paste B.TXT"}));
    EXPECT_EQ(batch.Summary(), "2 files pasted, stopped, 2 not started.");
    EXPECT_FALSE(batch.AnyTrouble());
  }
  {
    CTransferBatch batch = CTransferBatch::Paste(files, "\\U Disk\\", {});
    Display display;
    display.lostAt = files[1];
    display.Run(batch);
    EXPECT_TRUE(batch.IsLost());
    EXPECT_EQ(batch.Summary(),
              "1 file pasted, 1 failed: B.TXT (the display did not store it); stopped, 2 not "
              "started.");
    EXPECT_TRUE(batch.AnyTrouble());
  }
}

// Progress counts the batch's files; the share done runs over the whole.
TEST_F(TransferBatch, PositionAndShareDone) {
  const std::vector<std::string> files = {Local("A.TXT"), Local("B.TXT"), Local("C.TXT"),
                                          Local("D.TXT")};
  CTransferBatch batch = CTransferBatch::Paste(files, "\\U Disk\\", {});
  EXPECT_EQ(batch.Next().name, "A.TXT");
  EXPECT_EQ(batch.Position(), 1u);
  EXPECT_EQ(batch.OverallPercent(40), 10);
  batch.Pasted(EOutcome::Done);
  EXPECT_EQ(batch.Next().name, "B.TXT");
  EXPECT_EQ(batch.Position(), 2u);
  EXPECT_EQ(batch.OverallPercent(0), 25);
  EXPECT_EQ(batch.OverallPercent(100), 50);
}

// Files and whole directories, in list order; inside a directory its files,
// then its directories. The local tree holds the display's bytes.
TEST_F(TransferBatch, CopiesFilesAndTreesInListOrder) {
  Display display;
  display.listings["\\U Disk\\BOOKS\\"] = {
      {"directory", ".."}, {"directory", "OLD"}, {"file", "STORY.BRL"}, {"file", "NOEXT.   "}};
  display.listings["\\U Disk\\BOOKS\\OLD\\"] = {{"directory", ".."}, {"file", "A.TXT"}};
  display.listings["\\U Disk\\EMPTY\\"] = {{"directory", ".."}};
  display.files["\\U Disk\\README.TXT"] = "read me";
  display.files["\\U Disk\\BOOKS\\STORY.BRL"] = std::string("st\0ry\xff", 6);
  display.files["\\U Disk\\BOOKS\\NOEXT.   "] = "";
  display.files["\\U Disk\\BOOKS\\OLD\\A.TXT"] = "old a";
  CTransferBatch batch =
      CTransferBatch::Copy({{"README.TXT", false}, {"BOOKS", true}, {"EMPTY", true}}, "\\U Disk\\",
                           Out(), true, ENewFileMode::FromUmask);
  display.Run(batch);
  EXPECT_EQ(display.requests,
            (std::vector<std::string>{
                "list \\U Disk\\BOOKS\\", "list \\U Disk\\BOOKS\\OLD\\", "list \\U Disk\\EMPTY\\",
                "copy \\U Disk\\README.TXT", "copy \\U Disk\\BOOKS\\STORY.BRL",
                "copy \\U Disk\\BOOKS\\NOEXT.   ", "copy \\U Disk\\BOOKS\\OLD\\A.TXT"}));
  const fs::path out = m_root / "out";
  EXPECT_EQ(ReadAll(out / "README.TXT"), "read me");
  EXPECT_EQ(ReadAll(out / "BOOKS" / "STORY.BRL"), std::string("st\0ry\xff", 6));
  EXPECT_TRUE(fs::is_regular_file(out / "BOOKS" / "NOEXT"));
  EXPECT_EQ(ReadAll(out / "BOOKS" / "OLD" / "A.TXT"), "old a");
  EXPECT_TRUE(fs::is_directory(out / "EMPTY"));
  EXPECT_EQ(batch.TopLevelCopies(),
            (std::vector<std::string>{Out() + "README.TXT", Out() + "BOOKS", Out() + "EMPTY"}));
  EXPECT_EQ(batch.FileCount(), 4u);
  EXPECT_EQ(batch.Summary(), "4 files copied.");
  EXPECT_FALSE(batch.AnyTrouble());
}

// What a damaged or hostile display lists is kept out: a directory that
// lists like one above it, a name that would leave the folder, a directory
// whose listing fails, a file it does not send.
TEST_F(TransferBatch, TreeCopyKeepsToItsFolder) {
  Display display;
  const std::vector<ListingRow> loop = {
      {"directory", ".."}, {"directory", "SELF"}, {"file", "../ESCAPE"}, {"file", "GONE.TXT"}};
  display.listings["\\U Disk\\A\\"] = loop;
  display.listings["\\U Disk\\A\\SELF\\"] = loop;
  CTransferBatch batch = CTransferBatch::Copy({{"A", true}, {"MISSING", true}}, "\\U Disk\\", Out(),
                                              true, ENewFileMode::FromUmask);
  display.Run(batch);
  EXPECT_EQ(batch.Summary(),
            "0 files copied, 4 failed: A\\../ESCAPE (Create file error! (not a usable name)), "
            "A\\SELF (lists the same as a directory above it (a loop), left out), MISSING (no "
            "content), A\\GONE.TXT (the display did not send it).");
  EXPECT_FALSE(fs::exists(m_root / "ESCAPE"));
  EXPECT_FALSE(fs::exists(m_root / "out" / "A" / "SELF"));
}

// Copy To PC asks before replacing a local file; the clipboard's own folder
// does not. A folder that cannot be made costs no request for its files.
TEST_F(TransferBatch, CopyAsksBeforeReplacingLocalFiles) {
  Display display;
  display.files["\\U Disk\\A.TXT"] = "new a";
  display.files["\\U Disk\\B.TXT"] = "new b";
  display.listings["\\U Disk\\BOOKS\\"] = {{"file", "C.TXT"}};
  display.files["\\U Disk\\BOOKS\\C.TXT"] = "c";
  WriteAll(m_root / "out" / "A.TXT", "old a");
  WriteAll(m_root / "out" / "BOOKS", "a file where the folder goes");
  const std::vector<CTransferBatch::Row> rows = {
      {"A.TXT", false}, {"B.TXT", false}, {"BOOKS", true}};
  {
    CTransferBatch batch =
        CTransferBatch::Copy(rows, "\\U Disk\\", Out(), true, ENewFileMode::FromUmask);
    display.answers = {EReplaceAnswer::Skip};
    display.Run(batch);
    EXPECT_EQ(display.asked, std::vector<std::string>{"A.TXT"});
    EXPECT_EQ(ReadAll(m_root / "out" / "A.TXT"), "old a");
    EXPECT_EQ(ReadAll(m_root / "out" / "B.TXT"), "new b");
    EXPECT_EQ(
        std::count(display.requests.begin(), display.requests.end(), "copy \\U Disk\\BOOKS\\C.TXT"),
        0);
    EXPECT_EQ(batch.Summary(),
              "1 file copied, 1 skipped: A.TXT (not replaced); 1 failed: BOOKS "
              "(Create folder error! (Not a directory)).");
  }
  {
    display.asked.clear();
    fs::remove(m_root / "out" / "BOOKS");
    CTransferBatch batch =
        CTransferBatch::Copy(rows, "\\U Disk\\", Out(), false, ENewFileMode::Private);
    display.Run(batch);
    EXPECT_TRUE(display.asked.empty());
    EXPECT_EQ(ReadAll(m_root / "out" / "A.TXT"), "new a");
    EXPECT_EQ(ReadAll(m_root / "out" / "BOOKS" / "C.TXT"), "c");
    struct stat info {};
    ASSERT_EQ(::stat((m_root / "out" / "BOOKS" / "C.TXT").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
  }
}

TEST(TreeLimits, DepthAndListingCap) {
  CTreeLimits limits;
  EXPECT_EQ(limits.BeforeListing(kMaxTreeDepth), CTreeLimits::EVerdict::List);
  EXPECT_EQ(limits.BeforeListing(kMaxTreeDepth + 1), CTreeLimits::EVerdict::TooDeep);
  for (std::size_t i = 1; i < kMaxTreeListings; ++i)
    ASSERT_EQ(limits.BeforeListing(1), CTreeLimits::EVerdict::List) << i;
  EXPECT_EQ(limits.BeforeListing(1), CTreeLimits::EVerdict::Stopped);
  EXPECT_EQ(limits.BeforeListing(1), CTreeLimits::EVerdict::StoppedAgain);
}

}  // namespace
}  // namespace dotlink
