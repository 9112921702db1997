// SPDX-License-Identifier: GPL-3.0-or-later
// Batches of several files, driven as the window drives them: each step is
// carried out on a small stand-in for the display (listings, files) and its
// result handed back.
#include "worker/transfer_batch.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "base/local_file.h"
#include "link/device_path.h"
#include "link/protocol.h"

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

// A listing reply as the display sends it: the acknowledgement bytes, then
// one record per row. A file row "BASE.EXT" goes as its 8.3 record form.
std::vector<std::uint8_t> ListingReply(const std::vector<ListingRow>& rows) {
  std::vector<std::uint8_t> reply(kReplyHeaderBytes, 0);
  for (const ListingRow& row : rows) {
    std::string record = row.name;
    if (row.kind == "file") {
      const std::size_t dot = record.size() - 4;
      EXPECT_TRUE(record.size() >= 4 && record[dot] == '.') << row.name;
      record =
          record.substr(0, dot) + std::string(dot < 8 ? 8 - dot : 0, ' ') + record.substr(dot + 1);
    }
    reply.push_back(row.kind == "file" ? kRecordFile : kRecordDirectory);
    reply.push_back(static_cast<std::uint8_t>(record.size()));
    reply.insert(reply.end(), record.begin(), record.end());
  }
  return reply;
}

// A display: directory listings and file contents by window path, and what
// was asked of it. It answers each request with the value and reply the
// worker posts.
struct Display {
  std::map<std::string, std::vector<ListingRow>> listings;
  std::map<std::string, std::string> files;
  std::vector<std::string> requests;  // "list X", "copy X", "paste X"
  std::vector<std::string> asked;
  std::vector<EReplaceAnswer> answers;  // in turn; SkipAll once they run out
  std::string lostAt;                   // a request that loses the connection
  std::string heldUpAt;                 // a request every try of which is held up
  // A file it does not have comes back empty, as the display sends it;
  // otherwise the copy fails.
  bool emptyForMissing = false;
  std::string stopAfter;  // Escape while this request is under way
  std::vector<std::uint8_t> reply;

  std::int32_t ListingValue(const std::string& directory) {
    const auto found = listings.find(directory);
    if (found == listings.end()) return 0;
    reply = ListingReply(found->second);
    return static_cast<std::int32_t>(reply.size());
  }
  std::int32_t CopyValue(const std::string& deviceFile) {
    const auto found = files.find(deviceFile);
    if (found == files.end() && !emptyForMissing) return 0;
    reply.assign(kReplyHeaderBytes, 0);
    if (found != files.end()) reply.insert(reply.end(), found->second.begin(), found->second.end());
    return static_cast<std::int32_t>(reply.size());
  }

  // Runs `batch` to its end.
  void Run(CTransferBatch& batch) {
    for (;;) {
      const BatchStep step = batch.Next();
      if (std::holds_alternative<batch_step::Finished>(step)) return;
      if (const auto* ask = std::get_if<batch_step::Ask>(&step)) {
        asked.push_back(ask->name);
        const EReplaceAnswer answer =
            asked.size() <= answers.size() ? answers[asked.size() - 1] : EReplaceAnswer::SkipAll;
        ASSERT_TRUE(batch.Answer(answer));
        continue;
      }
      std::string source;
      EAwait kind = EAwait::Nothing;
      std::int32_t value = 0;
      if (const auto* list = std::get_if<batch_step::List>(&step)) {
        source = list->directory;
        kind = EAwait::Listing;
        requests.push_back("list " + source);
        value = ListingValue(source);
      } else if (const auto* copy = std::get_if<batch_step::Copy>(&step)) {
        source = copy->deviceFile;
        kind = EAwait::Copy;
        requests.push_back("copy " + source);
        value = CopyValue(source);
      } else if (const auto* paste = std::get_if<batch_step::Paste>(&step)) {
        source = paste->localFile;
        kind = EAwait::Paste;
        requests.push_back("paste " + std::string(LocalFileName(source)));
        value = kWriteStored;
      }
      if (source == stopAfter) batch.Stop();
      if (source == lostAt) value = -1;
      if (source == heldUpAt) value = kResultHeldUp;
      ASSERT_EQ(batch.Awaiting(), kind);
      ASSERT_TRUE(batch.Result(kind, value, reply.data()));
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
  // Each item the batch settled as dotlink-cli tells it: "PATH: TEXT".
  static std::vector<std::string> Told(const CTransferBatch& batch) {
    std::vector<std::string> lines;
    for (const BatchItem& item : batch.Items()) lines.push_back(item.path + ": " + item.text);
    return lines;
  }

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
       "3 files pasted, 2 failed: LONGNAME1.TXT (name does not fit 8.3), PHOTOS (a folder: the "
       "display cannot make folders)."},
      {EReplaceAnswer::ReplaceAll,
       {"A.TXT", "notes.txt", "B.TXT"},
       "3 files pasted, 2 failed: LONGNAME1.TXT (name does not fit 8.3), PHOTOS (a folder: the "
       "display cannot make folders)."},
      {EReplaceAnswer::Skip,
       {"A.TXT", "B.TXT"},
       "2 files pasted, 1 skipped: notes.txt (not replaced); 2 failed: LONGNAME1.TXT (name does "
       "not "
       "fit 8.3), PHOTOS (a folder: the display cannot make folders)."},
      {EReplaceAnswer::SkipAll,
       {"A.TXT", "B.TXT"},
       "2 files pasted, 1 skipped: notes.txt (not replaced); 2 failed: LONGNAME1.TXT (name does "
       "not "
       "fit 8.3), PHOTOS (a folder: the display cannot make folders)."},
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
    EXPECT_EQ(batch.Progress().count, 5u);
  }
}

// "all" answers the later clashes without asking. A later file of the same
// batch with the name of an earlier one is never a clash to answer: it is
// refused, whatever became of the earlier one.
TEST_F(TransferBatch, AllAnswersHoldForTheRestOfTheBatch) {
  fs::create_directories(m_root / "pc" / "two");
  const std::string twin = (m_root / "pc" / "two" / "a.txt").string();
  WriteAll(twin, "second");
  const std::vector<std::string> files = {Local("A.TXT"), Local("B.TXT"), Local("C.TXT"), twin};
  struct Case {
    EReplaceAnswer answer;
    std::vector<std::string> requests;
  };
  const Case cases[] = {
      {EReplaceAnswer::ReplaceAll, {"paste A.TXT", "paste B.TXT", "paste C.TXT"}},
      {EReplaceAnswer::SkipAll, {"paste A.TXT"}},
  };
  for (const Case& c : cases) {
    CTransferBatch batch = CTransferBatch::Paste(files, "\\U Disk\\", {"B.TXT", "C.TXT"});
    Display display;
    display.answers = {c.answer};
    display.Run(batch);
    EXPECT_EQ(display.asked, std::vector<std::string>{"B.TXT"});
    EXPECT_EQ(display.requests, c.requests);
    ASSERT_FALSE(batch.Items().empty());
    EXPECT_EQ(Told(batch).back(), twin +
                                      ": Can't paste this file. (the display would store it as "
                                      "A.TXT like " +
                                      files[0] + ")");
    EXPECT_TRUE(batch.AnyTrouble());  // the twin could not go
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

// A request every try of which was held up fails its own file, or the
// directory it lists, and the batch goes on; a copy held up writes nothing.
TEST_F(TransferBatch, HeldUpResultsFailTheirFileOnly) {
  struct Case {
    const char* name;
    std::string heldUpAt;
    std::vector<std::string> requests;
    std::vector<std::string> told;
    BatchCounts counts;
  };
  const std::vector<std::string> files = {Local("A.TXT"), Local("B.TXT")};
  const std::string pasteHeld =
      "The computer held Dotlink up too long; the display may hold an incomplete A.TXT. Paste it "
      "again.";
  const std::string copyHeld =
      "The computer held Dotlink up too long; X.TXT was not copied. Copy it again.";
  const Case cases[] = {
      {"a paste",
       files[0],
       {"list \\U Disk\\", "paste A.TXT", "paste B.TXT"},
       {files[0] + ": " + pasteHeld, files[1] + ": Paste file successfully!"},
       {1, 0, 1, 0}},
      {"a copy",
       "\\U Disk\\X.TXT",
       {"list \\U Disk\\", "list \\U Disk\\SUB\\", "copy \\U Disk\\X.TXT",
        "copy \\U Disk\\SUB\\Y.TXT"},
       {"\\U Disk\\X.TXT: " + copyHeld, "\\U Disk\\SUB\\Y.TXT: Copy file successfully!"},
       {1, 0, 1, 0}},
      {"a directory of a tree",
       "\\U Disk\\SUB\\",
       {"list \\U Disk\\", "list \\U Disk\\SUB\\", "copy \\U Disk\\X.TXT"},
       {"\\U Disk\\SUB\\: no content", "\\U Disk\\X.TXT: Copy file successfully!"},
       {1, 0, 1, 0}},
      {"the listing of a paste's directory",
       "\\U Disk\\",
       {"list \\U Disk\\"},
       {"\\U Disk\\: no content"},
       {0, 0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Display display;
    display.heldUpAt = c.heldUpAt;
    display.listings["\\U Disk\\"] = {{"file", "X.TXT"}, {"directory", "SUB"}};
    display.listings["\\U Disk\\SUB\\"] = {{"directory", ".."}, {"file", "Y.TXT"}};
    display.files["\\U Disk\\X.TXT"] = "x";
    display.files["\\U Disk\\SUB\\Y.TXT"] = "y";
    const bool paste = c.requests.size() > 1 && c.requests[1].rfind("paste", 0) == 0;
    CTransferBatch batch = paste || c.requests.size() == 1
                               ? CTransferBatch::PasteListingFirst(files, "\\U Disk\\")
                               : CTransferBatch::CopyTree("\\U Disk\\", Out() + "tree");
    display.Run(batch);
    EXPECT_EQ(display.requests, c.requests);
    EXPECT_EQ(Told(batch), c.told);
    const BatchCounts counts = batch.Counts();
    EXPECT_EQ(counts.done, c.counts.done);
    EXPECT_EQ(counts.failed, c.counts.failed);
    EXPECT_EQ(counts.notDone, c.counts.notDone);
    EXPECT_TRUE(batch.AnyTrouble());
    EXPECT_FALSE(batch.IsLost());
    // Nothing of a copy held up is written.
    if (!paste && c.requests.size() > 1) {
      EXPECT_EQ(fs::exists(m_root / "out" / "tree" / "X.TXT"), c.heldUpAt != "\\U Disk\\X.TXT");
    }
  }
}

// The batch takes only the reply it waits for: an answer when it asked, the
// result of the request it handed out. Anything else is refused and changes
// nothing; until the reply comes, the step stays the same.
TEST_F(TransferBatch, OnlyTheAwaitedReplyIsTaken) {
  const std::vector<std::string> files = {Local("A.TXT")};
  CTransferBatch batch = CTransferBatch::PasteListingFirst(files, "\\U Disk\\");
  EXPECT_EQ(batch.Awaiting(), EAwait::Nothing);
  EXPECT_FALSE(batch.Result(EAwait::Listing, 3, nullptr));  // nothing asked for yet
  ASSERT_TRUE(std::holds_alternative<batch_step::List>(batch.Next()));
  EXPECT_EQ(batch.Awaiting(), EAwait::Listing);
  EXPECT_FALSE(batch.Answer(EReplaceAnswer::Replace));
  EXPECT_FALSE(batch.Result(EAwait::Paste, kWriteStored, nullptr));
  EXPECT_FALSE(batch.Result(EAwait::Copy, 3, nullptr));
  EXPECT_TRUE(std::holds_alternative<batch_step::List>(batch.Next()));  // the same step
  const std::vector<std::uint8_t> listing = ListingReply({{"file", "A.TXT"}});
  ASSERT_TRUE(
      batch.Result(EAwait::Listing, static_cast<std::int32_t>(listing.size()), listing.data()));
  EXPECT_FALSE(batch.Result(EAwait::Listing, 0, nullptr));  // taken once only
  const BatchStep ask = batch.Next();
  ASSERT_TRUE(std::holds_alternative<batch_step::Ask>(ask));
  EXPECT_EQ(std::get<batch_step::Ask>(ask).existing, "\\U Disk\\A.TXT");
  EXPECT_FALSE(batch.Result(EAwait::Paste, kWriteStored, nullptr));
  ASSERT_TRUE(batch.Answer(EReplaceAnswer::Replace));
  EXPECT_FALSE(batch.Answer(EReplaceAnswer::Skip));
  ASSERT_TRUE(std::holds_alternative<batch_step::Paste>(batch.Next()));
  EXPECT_FALSE(batch.Result(EAwait::Answer, 0, nullptr));
  EXPECT_FALSE(batch.Result(EAwait::Listing, 3, nullptr));
  ASSERT_TRUE(batch.Result(EAwait::Paste, kWriteStored, nullptr));
  EXPECT_TRUE(std::holds_alternative<batch_step::Finished>(batch.Next()));
  EXPECT_EQ(batch.Summary(), "1 file pasted.");
}

// A stop while the question is up drops it: the file is not started.
TEST_F(TransferBatch, AStopDropsTheQuestion) {
  CTransferBatch batch = CTransferBatch::Paste({Local("A.TXT")}, "\\U Disk\\", {"A.TXT"});
  ASSERT_TRUE(std::holds_alternative<batch_step::Ask>(batch.Next()));
  batch.Stop();
  EXPECT_EQ(batch.Awaiting(), EAwait::Nothing);
  EXPECT_TRUE(std::holds_alternative<batch_step::Finished>(batch.Next()));
  EXPECT_EQ(batch.Counts().notDone, 1u);
}

// Progress counts the batch's files; the share done runs over the whole.
TEST_F(TransferBatch, PositionAndShareDone) {
  const std::vector<std::string> files = {Local("A.TXT"), Local("B.TXT"), Local("C.TXT"),
                                          Local("D.TXT")};
  CTransferBatch batch = CTransferBatch::Paste(files, "\\U Disk\\", {});
  EXPECT_EQ(std::get<batch_step::Paste>(batch.Next()).name, "A.TXT");
  EXPECT_EQ(batch.Progress().position, 1u);
  EXPECT_EQ(batch.Progress().Overall(40), 10);
  ASSERT_TRUE(batch.Result(EAwait::Paste, kWriteStored, nullptr));
  EXPECT_EQ(std::get<batch_step::Paste>(batch.Next()).name, "B.TXT");
  EXPECT_EQ(batch.Progress().position, 2u);
  EXPECT_EQ(batch.Progress().Overall(0), 25);
  EXPECT_EQ(batch.Progress().Overall(100), 50);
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
                "copy \\U Disk\\BOOKS\\NOEXT.   ",
                // An empty reply: the file is written once the listing shows it.
                "list \\U Disk\\BOOKS\\", "copy \\U Disk\\BOOKS\\OLD\\A.TXT"}));
  const fs::path out = m_root / "out";
  EXPECT_EQ(ReadAll(out / "README.TXT"), "read me");
  EXPECT_EQ(ReadAll(out / "BOOKS" / "STORY.BRL"), std::string("st\0ry\xff", 6));
  EXPECT_TRUE(fs::is_regular_file(out / "BOOKS" / "NOEXT"));
  EXPECT_EQ(ReadAll(out / "BOOKS" / "OLD" / "A.TXT"), "old a");
  EXPECT_TRUE(fs::is_directory(out / "EMPTY"));
  EXPECT_EQ(batch.TopLevelCopies(),
            (std::vector<std::string>{Out() + "README.TXT", Out() + "BOOKS", Out() + "EMPTY"}));
  EXPECT_EQ(batch.Progress().count, 4u);
  EXPECT_EQ(batch.Summary(), "4 files copied.");
  EXPECT_FALSE(batch.AnyTrouble());
}

// What a damaged or hostile display lists is kept out: a directory that
// lists like one above it, a name that would leave the folder, a directory
// whose listing fails, a file it does not send.
TEST_F(TransferBatch, TreeCopyKeepsToItsFolder) {
  Display display;
  const std::vector<ListingRow> loop = {
      {"directory", ".."}, {"directory", "SELF"}, {"file", "../ESC.APE"}, {"file", "GONE.TXT"}};
  display.listings["\\U Disk\\A\\"] = loop;
  display.listings["\\U Disk\\A\\SELF\\"] = loop;
  CTransferBatch batch = CTransferBatch::Copy({{"A", true}, {"MISSING", true}}, "\\U Disk\\", Out(),
                                              true, ENewFileMode::FromUmask);
  display.Run(batch);
  EXPECT_EQ(batch.Summary(),
            "0 files copied, 4 failed: A\\../ESC.APE (Create file error! (not a usable name)), "
            "A\\SELF (lists the same as a directory above it (a loop), left out), MISSING (no "
            "content), A\\GONE.TXT (the display did not send it).");
  EXPECT_FALSE(fs::exists(m_root / "ESC.APE"));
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
              "1 file copied, 1 skipped: A.TXT (not replaced); 2 failed: BOOKS "
              "(Create folder error! (Not a directory)), BOOKS\\C.TXT (its folder was not made).");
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

// Every way a paste cannot go is settled before any request, with the reason
// the summary gives and the line dotlink-cli prints; the files that can go
// still go.
TEST_F(TransferBatch, PasteRefusalsAreSettledBeforeAnyRequest) {
  fs::create_directories(m_root / "pc" / "PHOTOS");
  fs::create_directories(m_root / "pc" / "b");
  ASSERT_EQ(::mkfifo((m_root / "pc" / "PIPE.TXT").c_str(), 0600), 0);
  const std::string first = Local("MEMO.TXT", "from a");
  const std::string twin = (m_root / "pc" / "b" / "memo.txt").string();
  WriteAll(twin, "from b");
  const std::string huge = Local("HUGE.TXT", std::string(0x100000 + 1, 'x'));
  struct Case {
    std::string file;
    std::string reason;  // in the summary
    std::string text;    // dotlink-cli's line after the path
  };
  const Case cases[] = {
      {Local("LONGNAME1.TXT"), "name does not fit 8.3",
       "Can't paste this file. (name does not fit 8.3)"},
      {(m_root / "pc" / "PHOTOS").string(), "a folder: the display cannot make folders",
       "Can't paste this file. (a folder: the display cannot make folders)"},
      {(m_root / "pc" / "MISSING.TXT").string(), "No such file or directory",
       "Can't paste this file. (No such file or directory)"},
      // Opening a FIFO for reading would wait for a writer and hold the worker.
      {(m_root / "pc" / "PIPE.TXT").string(), "Not a regular file",
       "Can't paste this file. (Not a regular file)"},
      {huge, "too large", "Can't paste this file. (too large)"},
      {twin, "the display would store it as MEMO.TXT like " + first,
       "Can't paste this file. (the display would store it as MEMO.TXT like " + first + ")"},
  };
  std::vector<std::string> files = {first};
  for (const Case& c : cases) files.push_back(c.file);
  files.push_back(Local("LAST.BRL"));
  CTransferBatch batch = CTransferBatch::Paste(files, "\\U Disk\\", {});
  Display display;
  display.Run(batch);
  EXPECT_EQ(display.requests, (std::vector<std::string>{"paste MEMO.TXT", "paste LAST.BRL"}));
  const std::vector<BatchItem>& items = batch.Items();
  ASSERT_EQ(items.size(), files.size());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].file);
    const BatchItem& item = items[i + 1];
    EXPECT_EQ(item.result, BatchItem::EResult::Refused);
    EXPECT_EQ(item.path, cases[i].file);
    EXPECT_EQ(item.reason, cases[i].reason);
    EXPECT_EQ(item.text, cases[i].text);
  }
  EXPECT_EQ(Told(batch).front(), first + ": Paste file successfully!");
  EXPECT_EQ(Told(batch).back(), files.back() + ": Paste file successfully!");
  EXPECT_TRUE(batch.AnyTrouble());
}

// dotlink-cli's put with -i or -n lists the directory first for its names;
// without that listing nothing can be asked about, so nothing is pasted.
TEST_F(TransferBatch, APasteCanListItsDirectoryFirst) {
  const std::vector<std::string> files = {Local("A.TXT"), Local("NOTES.TXT")};
  {
    Display display;
    display.listings["\\SD Card\\"] = {{"file", "notes.txt"}, {"file", "OTHER.TXT"}};
    CTransferBatch batch = CTransferBatch::PasteListingFirst(files, "\\SD Card\\");
    display.Run(batch);
    EXPECT_EQ(display.requests, (std::vector<std::string>{"list \\SD Card\\", "paste A.TXT"}));
    EXPECT_EQ(display.asked, std::vector<std::string>{"NOTES.TXT"});
    EXPECT_EQ(batch.Summary(), "1 file pasted, 1 skipped: NOTES.TXT (not replaced).");
  }
  {
    Display display;  // no such directory
    CTransferBatch batch = CTransferBatch::PasteListingFirst(files, "\\SD Card\\NOSUCH\\");
    display.Run(batch);
    EXPECT_EQ(display.requests, std::vector<std::string>{"list \\SD Card\\NOSUCH\\"});
    EXPECT_EQ(Told(batch), std::vector<std::string>{"\\SD Card\\NOSUCH\\: no content"});
    EXPECT_EQ(batch.Counts().notDone, 2u);
    EXPECT_TRUE(batch.AnyTrouble());
  }
}

// The display answers a file it does not have with an empty reply: an empty
// copy is written only when its directory lists the file (names compare as
// FAT compares them); anything else leaves the local file as it was.
TEST_F(TransferBatch, AnEmptyReplyIsCheckedAgainstTheListing) {
  struct Case {
    const char* device;
    std::vector<std::string> told;
    bool written;  // the local file is now empty
  };
  const Case cases[] = {
      {"\\U Disk\\EMPTY.TXT", {"\\U Disk\\EMPTY.TXT: Copy file successfully!"}, true},
      {"\\U Disk\\empty.txt", {"\\U Disk\\empty.txt: Copy file successfully!"}, true},
      {"\\U Disk\\NOTES.TX", {"\\U Disk\\NOTES.TX: No such file on the display: NOTES.TX"}, false},
      {"\\U Disk\\NOSUCH\\A.TXT",
       {"\\U Disk\\NOSUCH\\A.TXT: No such file on the display: A.TXT"},
       false},
      {"\\SD Card\\NOTES.TXT",
       {"\\SD Card\\NOTES.TXT: No such file on the display: NOTES.TXT"},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    Display display;
    display.emptyForMissing = true;
    display.answers = {EReplaceAnswer::Replace};
    display.listings["\\U Disk\\"] = {{"file", "EMPTY.TXT"}, {"file", "NOTES.TXT"}};
    display.listings["\\SD Card\\"] = {{"directory", "NOTES.TXT"}};
    const fs::path local = m_root / "out" / "keep.txt";
    WriteAll(local, "mine");
    CTransferBatch batch = CTransferBatch::CopyFile(c.device, local.string(), true);
    display.Run(batch);
    EXPECT_EQ(Told(batch), c.told);
    EXPECT_EQ(ReadAll(local), c.written ? "" : "mine");
    EXPECT_EQ(batch.AnyTrouble(), !c.written);
  }
  // A stop while the copy is under way still finishes it.
  Display display;
  display.emptyForMissing = true;
  display.listings["\\U Disk\\"] = {{"file", "EMPTY.TXT"}};
  display.stopAfter = "\\U Disk\\EMPTY.TXT";
  CTransferBatch batch =
      CTransferBatch::CopyFile("\\U Disk\\EMPTY.TXT", (m_root / "out" / "E.TXT").string(), true);
  display.Run(batch);
  EXPECT_EQ(display.requests,
            (std::vector<std::string>{"copy \\U Disk\\EMPTY.TXT", "list \\U Disk\\"}));
  EXPECT_TRUE(fs::exists(m_root / "out" / "E.TXT"));
}

// What cannot be written is refused before anything is fetched, and the
// file in the way stays as it was.
TEST_F(TransferBatch, ACopyThatCannotBeWrittenCostsNoRequest) {
  fs::create_directory(m_root / "out" / "folder");
  WriteAll(m_root / "out" / "keep.txt", "mine");
  struct Case {
    fs::path local;
    const char* text;
  };
  const Case cases[] = {
      {m_root / "out" / "missing" / "A.TXT", "Create file error! (No such file or directory)"},
      {m_root / "out" / "folder", "Create file error! (Is a directory)"},
      {m_root / "out" / "keep.txt" / "A.TXT", "Create file error! (Not a directory)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.local);
    Display display;
    display.files["\\U Disk\\NOTES.TXT"] = "notes";
    display.answers = {EReplaceAnswer::Replace};
    CTransferBatch batch = CTransferBatch::CopyFile("\\U Disk\\NOTES.TXT", c.local.string(), true);
    display.Run(batch);
    EXPECT_TRUE(display.requests.empty());
    EXPECT_EQ(Told(batch), std::vector<std::string>{"\\U Disk\\NOTES.TXT: " + std::string(c.text)});
  }
  EXPECT_EQ(ReadAll(m_root / "out" / "keep.txt"), "mine");
}

// A whole tree copied into a folder the user named: that folder may be a
// symbolic link (followed) and is made with its parents; below it a link or
// a file where a folder goes is refused, never followed, and every file
// planned inside is told as failed without a request.
TEST_F(TransferBatch, ATreeCopyFollowsOnlyTheFolderTheUserNamed) {
  const fs::path outside = m_root / "outside";
  fs::create_directory(outside);
  Display display;
  display.listings["\\U Disk\\"] = {{"directory", "BOOKS"}, {"file", "NOTES.TXT"}};
  display.listings["\\U Disk\\BOOKS\\"] = {
      {"directory", ".."}, {"directory", "OLD"}, {"file", "STORY.BRL"}};
  display.listings["\\U Disk\\BOOKS\\OLD\\"] = {{"directory", ".."}, {"file", "DRAFT.BRL"}};
  display.files["\\U Disk\\NOTES.TXT"] = "notes";
  display.files["\\U Disk\\BOOKS\\STORY.BRL"] = "story";
  display.files["\\U Disk\\BOOKS\\OLD\\DRAFT.BRL"] = "draft";
  struct Case {
    const char* what;
    std::function<void(const fs::path& books)> plant;
    const char* reason;
  };
  const Case cases[] = {
      {"a link to a folder",
       [&](const fs::path& books) { fs::create_directory_symlink(outside, books); },
       "A symbolic link, not followed"},
      {"a dangling link",
       [&](const fs::path& books) { fs::create_symlink(outside / "gone", books); },
       "A symbolic link, not followed"},
      {"a file", [](const fs::path& books) { WriteAll(books, "in the way"); }, "Not a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path local = m_root / "copy";
    fs::create_directory(local);
    c.plant(local / "BOOKS");
    display.requests.clear();
    CTransferBatch batch = CTransferBatch::CopyTree("\\U Disk\\", local.string());
    display.Run(batch);
    EXPECT_EQ(
        Told(batch),
        (std::vector<std::string>{
            "\\U Disk\\NOTES.TXT: Copy file successfully!",
            (local / "BOOKS").string() + ": Create folder error! (" + c.reason + ")",
            "\\U Disk\\BOOKS\\STORY.BRL: Create file error! (its folder was not made)",
            "\\U Disk\\BOOKS\\OLD\\DRAFT.BRL: Create file error! (its folder was not made)"}));
    EXPECT_EQ(std::count_if(display.requests.begin(), display.requests.end(),
                            [](const std::string& request) { return request.starts_with("copy"); }),
              1);
    EXPECT_TRUE(fs::is_empty(outside));
    fs::remove_all(local);
  }
  // The folder the user named may be a link, and its missing parents are made.
  fs::create_directory_symlink(outside, m_root / "named");
  for (const fs::path& local : {m_root / "named", m_root / "a" / "b" / "new"}) {
    CTransferBatch batch = CTransferBatch::CopyTree("\\U Disk\\", local.string());
    display.Run(batch);
    EXPECT_FALSE(batch.AnyTrouble()) << batch.Summary();
    EXPECT_EQ(ReadAll(local / "BOOKS" / "OLD" / "DRAFT.BRL"), "draft");
  }
  EXPECT_EQ(ReadAll(outside / "BOOKS" / "STORY.BRL"), "story");
}

// The walk on displays no emulated FAT can be: a directory that lists
// itself under two names, a tree deeper than 32 levels, more than 4,096
// directories, and names that are no plain path component.
TEST_F(TransferBatch, TheTreeWalkEnds) {
  {
    Display display;
    display.listings["\\U Disk\\"] = {{"directory", "LOOP"}, {"file", "A.TXT"}};
    const std::vector<ListingRow> loop = {
        {"directory", ".."}, {"directory", "LOOP"}, {"directory", "TWIN"}, {"file", "B.TXT"}};
    display.listings["\\U Disk\\LOOP\\"] = loop;
    display.listings["\\U Disk\\LOOP\\LOOP\\"] = loop;
    display.listings["\\U Disk\\LOOP\\TWIN\\"] = loop;
    display.files["\\U Disk\\A.TXT"] = "a";
    display.files["\\U Disk\\LOOP\\B.TXT"] = "b";
    CTransferBatch batch = CTransferBatch::CopyTree("\\U Disk\\", Out() + "loop");
    display.Run(batch);
    EXPECT_EQ(display.requests, (std::vector<std::string>{
                                    "list \\U Disk\\", "list \\U Disk\\LOOP\\",
                                    "list \\U Disk\\LOOP\\LOOP\\", "list \\U Disk\\LOOP\\TWIN\\",
                                    "copy \\U Disk\\A.TXT", "copy \\U Disk\\LOOP\\B.TXT"}));
    const std::string loopText = "lists the same as a directory above it (a loop), left out";
    EXPECT_EQ(Told(batch),
              (std::vector<std::string>{"\\U Disk\\LOOP\\LOOP\\: " + loopText,
                                        "\\U Disk\\LOOP\\TWIN\\: " + loopText,
                                        "\\U Disk\\A.TXT: Copy file successfully!",
                                        "\\U Disk\\LOOP\\B.TXT: Copy file successfully!"}));
  }
  {
    // A name of its own at each level, so no level repeats the one above.
    Display display;
    std::string device = "\\SD Card\\";
    for (int level = 1; level <= 34; ++level) {
      display.listings[device] = {{"directory", ".."}, {"directory", "D" + std::to_string(level)}};
      device += "D" + std::to_string(level) + "\\";
    }
    CTransferBatch batch = CTransferBatch::CopyTree("\\SD Card\\", Out() + "deep");
    display.Run(batch);
    EXPECT_EQ(display.requests.size(), 33u);  // the directory itself and 32 levels below it
    std::string deepest = "\\SD Card\\";
    for (int level = 1; level <= 33; ++level) deepest += "D" + std::to_string(level) + "\\";
    EXPECT_EQ(Told(batch), std::vector<std::string>{deepest + ": too deep, left out"});
  }
  {
    // 5000 directories, each with a file.
    Display display;
    std::vector<ListingRow>& top = display.listings["\\SD Card\\"];
    for (int i = 0; i < 5000; ++i) {
      const std::string name = "D" + std::to_string(i);
      top.push_back({"directory", name});
      display.listings["\\SD Card\\" + name + "\\"] = {{"directory", ".."},
                                                       {"file", name + ".TXT"}};
    }
    CTransferBatch batch = CTransferBatch::CopyTree("\\SD Card\\", Out() + "wide");
    std::size_t listings = 0;
    BatchStep step = batch.Next();
    for (; std::holds_alternative<batch_step::List>(step); step = batch.Next()) {
      ++listings;
      const std::int32_t value = display.ListingValue(std::get<batch_step::List>(step).directory);
      ASSERT_TRUE(batch.Result(EAwait::Listing, value, display.reply.data()));
    }
    EXPECT_EQ(listings, kMaxTreeListings);
    // What was listed is still copied: one file in each of 4095 directories.
    EXPECT_TRUE(std::holds_alternative<batch_step::Copy>(step));
    EXPECT_EQ(batch.Progress().count, 4095u);
    EXPECT_EQ(Told(batch),
              std::vector<std::string>{"\\SD Card\\D4095\\: stopped after listing "
                                       "4096 directories; this and the rest left out"});
  }
  {
    Display display;
    display.listings["\\U Disk\\"] = {{"file", "..\\X.TXT"}, {"file", "A/B.TXT"},
                                      {"directory", "..."},  {"file", "NOEXT.   "},
                                      {"directory", "DIR."}, {"file", "\x1B]0;T\x07.TXT"}};
    display.listings["\\U Disk\\DIR.\\"] = {{"directory", ".."}};
    display.files["\\U Disk\\NOEXT.   "] = "n";
    display.files["\\U Disk\\\x1B]0;T\x07.TXT"] = "t";
    CTransferBatch batch = CTransferBatch::CopyTree("\\U Disk\\", Out() + "names");
    display.Run(batch);
    // The display is asked for the name it listed; the local name is that
    // name without trailing blanks and dots, its other bytes unchanged.
    EXPECT_EQ(
        display.requests,
        (std::vector<std::string>{"list \\U Disk\\", "list \\U Disk\\DIR.\\",
                                  "copy \\U Disk\\NOEXT.   ", "copy \\U Disk\\\x1B]0;T\x07.TXT"}));
    EXPECT_EQ(ReadAll(m_root / "out" / "names" / "NOEXT"), "n");
    EXPECT_EQ(ReadAll(m_root / "out" / "names" / "\x1B]0;T\x07.TXT"), "t");
    EXPECT_TRUE(fs::is_directory(m_root / "out" / "names" / "DIR"));
    const std::string unusable = ": Create file error! (not a usable name)";
    const std::vector<std::string> told = Told(batch);
    ASSERT_GE(told.size(), 3u);
    EXPECT_EQ(
        std::vector<std::string>(told.begin(), told.begin() + 3),
        (std::vector<std::string>{"\\U Disk\\..\\X.TXT" + unusable, "\\U Disk\\A/B.TXT" + unusable,
                                  "\\U Disk\\..." + unusable}));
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
