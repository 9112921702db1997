// SPDX-License-Identifier: GPL-3.0-or-later
// The catalogue as the programs use it, in process: which language is in
// use, the plural form a count takes, and Format's text.
#include "base/translation.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "worker/request_outcome.h"

namespace {

// Every locale variable is cleared before each test, so a language from the environment the tests
// run in never reaches a case; only UseLanguage sets one.
class TranslationTest : public testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) ::unsetenv(name);
  }
  // Going back to no language after each test leaves the next one on the untranslated texts.
  void TearDown() override { UseLanguage(nullptr); }
  static void UseLanguage(const char* language) {
    if (language == nullptr)
      ::unsetenv("LANGUAGE");
    else
      ::setenv("LANGUAGE", language, 1);
    // Each change of LANGUAGE is followed by SetUpTranslation over the build's locale tree, so the
    // catalogue is chosen anew from the value just set.
    dotlink::SetUpTranslation(DOTLINK_LOCALE_TREE);
  }
};

TEST_F(TranslationTest, TheCatalogueInUseAndItsLanguage) {
  struct Case {
    const char* language;
    const char* catalogue;  // CatalogueLanguage()
    const char* notOpen;    // Tr("Not Open!")
  };
  // "xx" has no catalogue, so texts stay untranslated and CatalogueLanguage() is empty; "xx:es" is
  // a colon-separated list where the first language with a catalogue, here es, is used.
  const Case cases[] = {
      {nullptr, "", "Not Open!"},        {"de", "de", "Nicht geöffnet!"},
      {"fr", "fr", "Non ouvert\u00a0!"}, {"es", "es", "¡No abierto!"},
      {"zh_CN", "zh_CN", "未打开！"},    {"xx", "", "Not Open!"},
      {"xx:es", "es", "¡No abierto!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language != nullptr ? c.language : "(none)");
    UseLanguage(c.language);
    EXPECT_EQ(dotlink::CatalogueLanguage(), c.catalogue);
    EXPECT_STREQ(dotlink::Tr("Not Open!"), c.notOpen);
    // A text no catalogue has comes back as it is.
    EXPECT_STREQ(dotlink::Tr("no such text"), "no such text");
  }
}

TEST_F(TranslationTest, ACountTakesTheLanguagesForm) {
  struct Case {
    const char* language;
    unsigned long count;
    const char* done;
  };
  // The languages differ at zero: French takes the singular ("0 réussi") and Spanish the plural
  // ("0 hechos"), while Chinese has one form for every count.
  const Case cases[] = {
      {nullptr, 1, "1 done"}, {nullptr, 2, "2 done"}, {"de", 1, "1 erledigt"},
      {"fr", 0, "0 réussi"},  {"fr", 1, "1 réussi"},  {"fr", 2, "2 réussis"},
      {"es", 0, "0 hechos"},  {"es", 1, "1 hecho"},   {"zh_CN", 5, "5 个完成"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.language != nullptr ? c.language : "(none)") + " " +
                 std::to_string(c.count));
    UseLanguage(c.language);
    // TrN picks the form from the unsigned long count, and the count is cast to std::size_t
    // because the chosen text formats it with %zu.
    EXPECT_EQ(dotlink::Format(dotlink::TrN("%zu done", "%zu done", c.count),
                              static_cast<std::size_t>(c.count)),
              c.done);
  }
}

// A batch's summary is put together from counted parts, names and reasons;
// every piece, the punctuation included, comes in the user's language.
TEST_F(TranslationTest, ABatchSummaryReadsWholeInEachLanguage) {
  struct Case {
    const char* language;
    const char* summary;
  };
  const Case cases[] = {
      {nullptr,
       "4 files pasted, 1 skipped: LONGNAME1.TXT (name does not fit 8.3); 1 failed: "
       "A.TXT (the display did not store it)."},
      {"de",
       "4 Dateien eingefügt, 1 übersprungen: LONGNAME1.TXT (Name passt nicht in 8.3); "
       "1 fehlgeschlagen: A.TXT (die Braillezeile hat sie nicht gespeichert)."},
      {"fr",
       "4 fichiers collés, 1 ignoré\u00a0: LONGNAME1.TXT (le nom ne tient pas en 8.3)\u00a0; "
       "1 en échec\u00a0: A.TXT (l'afficheur ne l'a pas enregistré)."},
      {"zh_CN",
       "已粘贴 4 个文件，跳过 1 个：LONGNAME1.TXT（名称不符合 8.3 格式）；1 个失败：A.TXT"
       "（点显器未保存该文件）。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.language != nullptr ? c.language : "(none)");
    UseLanguage(c.language);
    // The same call runs in every language; French also puts a no-break space before the colon and
    // the semicolon.
    EXPECT_EQ(dotlink::BatchSummaryText(true, 4, {{"LONGNAME1.TXT", dotlink::kReasonNot83}},
                                        {{"A.TXT", dotlink::kReasonNotStored}}, 0),
              c.summary);
  }
}

TEST(FormatTest, LongTextsAndArgumentsInAnotherOrder) {
  // A 5000-character argument checks that Format returns the whole text, however long.
  const std::string big(5000, 'x');
  EXPECT_EQ(dotlink::Format("<%s>", big.c_str()), "<" + big + ">");
  // Translations may need the arguments in another order, so positional %1$s and %2$s must work.
  EXPECT_EQ(dotlink::Format("%2$s as %1$s", "A.TXT", "a.txt"), "a.txt as A.TXT");
  // An empty result is a valid answer, not a failure.
  EXPECT_EQ(dotlink::Format("%s", ""), "");
}

}  // namespace
