// The code page of a table as tb_Use chooses it from the files (the .cpg
// beside the table, the header's language driver, a bounded sample of the
// text), the page chosen by the user, and the text that crosses between the
// table and the screen in that page: DisplayText, EngineText, UnwritableText,
// TypedCharsBefore, UpperTableText and the words that name the page.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "fixtures.h"
#include "table/table.h"
#include "table/table_test_util.h"
#include "util/unicode.h"
#include "variant_code_pages.h"

namespace virno {
namespace {

using testdata::FieldSpec;
using testdata::TableSpec;

std::string Name(CodePage page) {
  return std::string(CodePageInfoOf(page).name);
}

// The bytes of UTF-8 text in a page; fails the test when it cannot be.
std::string In(KnownCodePage page, const std::string& utf8) {
  std::string bytes;
  EXPECT_TRUE(EncodeTyped(CodePage{page}, utf8, &bytes).ok) << utf8;
  return bytes;
}

class CodePageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorReset();
    g_error.HaltOnError = false;
    g_error.ShowErrors = false;
    TableInit();
  }
  void TearDown() override {
    tb_UnUse();
    TableReset();
    ErrorReset();
  }
  std::string File(const std::string& name) const { return dir_.File(name); }
  void Write(const std::string& name, const TableSpec& spec) const {
    std::string error;
    ASSERT_TRUE(testdata::WriteDbf(File(name), spec, &error)) << error;
  }
  void WriteText(const std::string& name, const std::string& text) const {
    std::ofstream out(File(name), std::ios::binary);
    out << text;
  }
  // Opens a table; fails the test unless it opens.
  static void Open(const std::string& path) {
    g_error.ErrorStatus = kOk;
    tb_Use(path, nullptr, "");
    ASSERT_EQ(g_error.ErrorStatus, kOk) << path;
    ASSERT_NE(CurrentWorkArea(), nullptr) << path;
  }

 private:
  test::TempDir dir_;
};

// ---------------------------------------------------------------------------
// Which code page tb_Use chooses (every variants table)

TEST_F(CodePageTest, EveryVariantsTableOpensInItsCodePage) {
  for (const test::VariantCodePage& c : test::kVariantCodePages) {
    SCOPED_TRACE(c.path);
    Open(std::string(test::kFixtureDir) + "variants/" + c.path);
    const CodePageChoice choice = TableCodePage();
    EXPECT_EQ(Name(choice.page), Name(CodePage{c.page}));
    EXPECT_EQ(CodePageSourceName(choice.source), CodePageSourceName(c.source));
    EXPECT_EQ(CurrentWorkArea()->table->code_page, choice.page)
        << "the table reads its letters in the page chosen";
  }
}

// A table of 40-character names: n records of ASCII, with the given text in
// the records listed.
TableSpec Names(int n, const std::vector<std::pair<int, std::string>>& text) {
  TableSpec spec;
  spec.fields = {{"NAME", 'C', 40}};
  for (int r = 1; r <= n; ++r) {
    std::string value = "Name " + std::to_string(r);
    for (const auto& [at, t] : text) {
      if (at == r) value = t;
    }
    spec.records.push_back({{value}});
  }
  return spec;
}

TEST_F(CodePageTest, WhatTheFilesBesideAndInsideTheTableSay) {
  const std::string russian = In(kCp1251, "Москва, улица Пушкина");
  const std::string polish = In(kCp1250, "Łódź, ulica Żółkiewskiego 5");
  const std::string polish2 = In(kCp1250, "Gdańsk, plac Solidarności");
  const std::string polish3 = In(kCp1250, "Kraków, ulica Świętego Jana");
  const std::string utf8 = "Zürich, Straße der Einheit";
  const std::vector<std::pair<int, std::string>> ru = {{1, russian},
                                                       {2, russian}};
  struct Case {
    const char* what;
    TableSpec spec;
    const char* cpg_name;  // "" = no .cpg file
    const char* cpg_text;
    KnownCodePage page;
    CodePageSource source;
  };
  TableSpec ldid65 = Names(3, ru);
  ldid65.language_driver = 0x65;  // cp866, which this text is not
  TableSpec utf8_ldid = Names(3, {{2, utf8}});
  utf8_ldid.language_driver = 0x57;  // cp1252
  // 2000 records of 41 bytes: the first and the last 64 KB are records
  // 1-1598 and 403-2000; records in the middle of a larger table are not
  // read.
  const Case cases[] = {
      {"a .cpg file in another case", Names(3, ru), "T.CPG", "1251\r\n",
       kCp1251, CodePageSource::kCpg},
      {"a .cpg file naming nothing known: the byte", ldid65, "t.cpg", "OEM",
       kCp866, CodePageSource::kLanguageDriver},
      {"no .cpg, no byte: the guess", Names(3, ru), "", "", kCp1251,
       CodePageSource::kGuessed},
      {"UTF-8 text over the declared byte", utf8_ldid, "", "", kUtf8,
       CodePageSource::kGuessed},
      {"UTF-8 text over the .cpg file", Names(3, {{3, utf8}}), "t.cpg", "1252",
       kUtf8, CodePageSource::kGuessed},
      {"text in the last records",
       Names(4000, {{3997, polish}, {3998, polish2}, {4000, polish3}}), "", "",
       kCp1250, CodePageSource::kGuessed},
      {"text in the first records",
       Names(4000, {{1, polish}, {2, polish2}, {3, polish3}}), "", "", kCp1250,
       CodePageSource::kGuessed},
      {"text only in the middle of a large table is not read",
       Names(4000, {{1999, polish}, {2000, polish2}, {2001, polish3}}), "", "",
       kCp437, CodePageSource::kDefault},
      {"ASCII and nothing declared", Names(3, {}), "", "", kCp437,
       CodePageSource::kDefault},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = std::to_string(++n) + "case";
    ASSERT_EQ(::mkdir(File(folder).c_str(), 0700), 0);
    Write(folder + "/t.dbf", c.spec);
    if (*c.cpg_name != '\0') WriteText(folder + "/" + c.cpg_name, c.cpg_text);
    Open(File(folder + "/t.dbf"));
    const CodePageChoice choice = TableCodePage();
    EXPECT_EQ(Name(choice.page), Name(CodePage{c.page}));
    EXPECT_EQ(CodePageSourceName(choice.source), CodePageSourceName(c.source));
  }
}

TEST_F(CodePageTest, TextInMemosAndVarcharsCountsButBinaryFieldsDoNot) {
  // Memo text: the fields hold ASCII, the memos Russian in cp866.
  TableSpec memo_table;
  memo_table.version = 0x83;
  memo_table.fields = {{"NAME", 'C', 10}, {"NOTES", 'M', 10}};
  testdata::MemoSpec memos;
  memos.texts = {In(kCp866, "Иванов Иван Иванович, улица Ленина"),
                 In(kCp866, "Петров Пётр, Москва")};
  const std::vector<std::int32_t> blocks = testdata::MemoBlocks(memos);
  memo_table.records = {{{"Ivanov", std::to_string(blocks[0])}},
                        {{"Petrov", std::to_string(blocks[1])}}};
  Write("memo.dbf", memo_table);
  std::string error;
  ASSERT_TRUE(testdata::WriteDbt(File("memo.dbt"), memos, &error)) << error;
  Open(File("memo.dbf"));
  EXPECT_EQ(Name(TableCodePage().page), "cp866");
  EXPECT_EQ(TableCodePage().source, CodePageSource::kGuessed);

  // A varchar of a Visual FoxPro table, short and full.
  TableSpec varchar;
  varchar.version = 0x30;
  varchar.fields = {{"NAME", 'V', 24, 0, 0}, {"_NullFlags", '0', 1, 0, 0x05}};
  varchar.records = {{{In(kCp1251, "Київ")}},
                     {{In(kCp1251, "Харків, вулиця Сумська 1")}}};
  Write("varchar.dbf", varchar);
  Open(File("varchar.dbf"));
  EXPECT_EQ(Name(TableCodePage().page), "cp1251");

  // A character field flagged binary holds bytes, not text.
  TableSpec binary;
  binary.version = 0x30;
  binary.fields = {{"NAME", 'C', 10, 0, 0},
                   {"RAW", 'C', 24, 0, testdata::kBinaryFlag}};
  binary.records = {{{"Smith", In(kCp1251, "Харків, вулиця Сумська")}}};
  Write("binary.dbf", binary);
  Open(File("binary.dbf"));
  EXPECT_EQ(Name(TableCodePage().page), "cp437");
  EXPECT_EQ(TableCodePage().source, CodePageSource::kDefault);
}

TEST_F(CodePageTest, ThePageTheUserChoseHoldsForEveryTableFromThenOn) {
  TableSpec spec = Names(2, {{1, In(kCp1252, "Müller")}});
  spec.language_driver = 0x57;
  Write("t.dbf", spec);
  Open(File("t.dbf"));
  EXPECT_EQ(DisplayText(In(kCp1252, "Müller")), "Müller");

  SetTableCodePage(CodePage{kCp850});
  EXPECT_EQ(TableCodePage().page, CodePage{kCp850});
  EXPECT_EQ(TableCodePage().source, CodePageSource::kOption);
  EXPECT_EQ(CurrentWorkArea()->table->code_page, CodePage{kCp850});
  EXPECT_EQ(DisplayText("M\xFCller"), "M³ller") << "0xFC is ³ in 850";
  EXPECT_EQ(UpperTableText("\x81"), "\x9A") << "ü upper-cases to Ü in 850";

  Open(File("t.dbf"));  // opened again: the choice holds
  EXPECT_EQ(TableCodePage().page, CodePage{kCp850});
  EXPECT_EQ(TableCodePage().source, CodePageSource::kOption);

  TableReset();  // a new program: the choice is gone
  Open(File("t.dbf"));
  EXPECT_EQ(TableCodePage().page, CodePage{kCp1252});
  EXPECT_EQ(TableCodePage().source, CodePageSource::kLanguageDriver);
}

TEST_F(CodePageTest, AFilterSetBeforeThePageIsChosenTestsInTheNewPage) {
  // UPPER(CHR(252)) is \xDC (Ü) in code page 1252; in 850 \xFC is no letter
  // and stays as it is. The filter is set once and the page changed under it.
  Write("t.dbf", Names(3, {{2, "\xDC"}}));
  SetTableCodePage(CodePage{kCp850});
  Open(File("t.dbf"));
  SetFilter("NAME = UPPER(CHR(252))");
  ASSERT_EQ(g_error.ErrorStatus, kOk);
  const struct {
    KnownCodePage page;
    bool found;
  } steps[] = {{kCp850, false}, {kCp1252, true}, {kCp850, false}};
  for (const auto& step : steps) {
    SetTableCodePage(CodePage{step.page});
    tb_GoTop();
    EXPECT_EQ(!IsEof(), step.found) << Name(CodePage{step.page});
    if (step.found) {
      EXPECT_EQ(CurrentWorkArea()->record_number, 2);
    }
  }
}

// ---------------------------------------------------------------------------
// The words

TEST_F(CodePageTest, TheTitleAndTheDescriptionSayWhereThePageCameFrom) {
  struct Case {
    const char* what;
    std::uint8_t ldid;
    std::string text;
    const char* cpg;  // nullptr = none
    std::optional<KnownCodePage> chosen;
    const char* title;
    const char* description;
  };
  const Case cases[] = {
      {"437 guessed", 0, In(kCp437, "Grüße aus München, Jürgen Müller"),
       nullptr, std::nullopt, "",
       "cp437, DOS United States: guessed from the table's text"},
      {"nothing declared, ASCII", 0, "Smith", nullptr, std::nullopt, "",
       "cp437, DOS United States: the default, as nothing declares one and "
       "the text is ASCII"},
      {"437 declared", 0x01, In(kCp437, "Müller"), nullptr, std::nullopt, "",
       "cp437, DOS United States: declared by the language driver byte 0x01"},
      {"declared by the byte", 0x65, In(kCp866, "Иванов"), nullptr,
       std::nullopt, "cp866 (declared)",
       "cp866, DOS Cyrillic (Russian): declared by the language driver byte "
       "0x65"},
      {"declared by the .cpg", 0, In(kCp1250, "Łódź"), "1250", std::nullopt,
       "cp1250 (declared)",
       "cp1250, Windows Central European: declared by the .cpg file beside "
       "the table"},
      {"guessed", 0, In(kCp1251, "Москва, улица Пушкина"), nullptr,
       std::nullopt, "cp1251 (guessed)",
       "cp1251, Windows Cyrillic: guessed from the table's text"},
      {"UTF-8 although declared", 0x57, "Zürich Straße", nullptr, std::nullopt,
       "utf-8 (guessed)",
       "utf-8, Unicode (UTF-8): guessed from the table's text, which is UTF-8 "
       "although the language driver byte 0x57 declares cp1252"},
      {"a .cpg naming nothing", 0x03, "Smith", "NOTHING", std::nullopt,
       "cp1252 (declared)",
       "cp1252, Windows Western European: declared by the language driver "
       "byte 0x03; the .cpg file names no code page known here"},
      {"chosen", 0x65, "Smith", nullptr, kCp437, "cp437 (chosen)",
       "cp437, DOS United States: chosen by the user"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TableReset();
    if (c.chosen) SetTableCodePage(CodePage{*c.chosen});
    const std::string name = std::to_string(++n) + "w";
    TableSpec spec = Names(1, {});
    spec.records[0].values[0] = c.text;
    spec.language_driver = c.ldid;
    Write(name + ".dbf", spec);
    if (c.cpg != nullptr) WriteText(name + ".cpg", c.cpg);
    Open(File(name + ".dbf"));
    EXPECT_EQ(CodePageTitle(), c.title);
    EXPECT_EQ(CodePageDescription(), c.description);
  }
}

// ---------------------------------------------------------------------------
// Text between the table and the screen, in the table's page

struct PageCase {
  KnownCodePage page;
  std::string bytes;  // table bytes
  std::string shown;  // UTF-8 on the screen
};

TEST_F(CodePageTest, DisplayTextAndEngineTextUseTheTablesPage) {
  const PageCase cases[] = {
      {kCp1252, "M\xFCller \x80 \x93x\x94", "Müller € “x”"},
      {kCp1250, "\xA3\xF3\x64\x9F", "Łódź"},
      {kCp866, "\x8C\xAE\xE1\xAA\xA2\xA0", "Москва"},
      {kUtf8, "Caf\xC3\xA9 \xE5\x8C\x97", "Café 北"},
      {kCp936, "\xB1\xB1\xBE\xA9 ab", "北京 ab"},
      {kCp950, "\xA5\x78\xA5\x5F", "台北"},
      {kCp437, "M\x81ller \xC9\xCD\xBB", "Müller ╔═╗"},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(Name(CodePage{c.page}));
    TableReset();
    SetTableCodePage(CodePage{c.page});
    Write("t.dbf", Names(1, {}));
    Open(File("t.dbf"));
    EXPECT_EQ(DisplayText(c.bytes), c.shown);
    std::string bytes;
    char32_t unmapped = 0;
    EXPECT_TRUE(EngineText(c.shown, &bytes, &unmapped));
    EXPECT_EQ(bytes, c.bytes);
  }
}

TEST_F(CodePageTest, ShownTextIsNeverTerminalControlAndKeepsItsBytes) {
  struct Case {
    KnownCodePage page;
    std::string bytes;
    std::string shown;
  };
  const Case cases[] = {
      // An escape sequence and C1 controls are data: visible marks.
      {kUtf8, "a\x1B[2Jb", "a←[2Jb"},
      {kUtf8,
       "\xC2\x9B"
       "31m",
       "▯31m"},
      {kUtf8, "x\xE2\x80\xAEy", "x▯y"},  // right-to-left override
      {kCp1252, "\x1B\x7F", "←⌂"},
      // A byte that does not decode is one mark: the text keeps its bytes.
      {kUtf8, "M\xFCller", "M�ller"},
      {kCp1252, "a\x81z", "a�z"},
      {kCp936, "\xFFz", "�z"},
      // NUL and trailing blanks show as blanks.
      {kCp1251, std::string("\xC0\0 ", 3), "А  "},
  };
  for (const Case& c : cases) {
    TableReset();
    SetTableCodePage(CodePage{c.page});
    Write("t.dbf", Names(1, {}));
    Open(File("t.dbf"));
    EXPECT_EQ(DisplayText(c.bytes), c.shown) << Name(CodePage{c.page});
  }
}

TEST_F(CodePageTest, ACharacterThePageLacksIsNamedInTheMessage) {
  struct Case {
    KnownCodePage page;
    std::string typed;
    std::string before;  // the bytes of what came before it
    char32_t unmapped;
    const char* message;
  };
  const Case cases[] = {
      {kCp1252, "Dvořák", "Dvo", U'ř',
       "'ř' cannot be written in code page 1252"},
      {kCp866, "Müller", "M", U'ü', "'ü' cannot be written in code page 866"},
      {kCp936, "Ωmegaก", In(kCp936, "Ωmega"), U'ก',
       "'ก' cannot be written in code page 936 (GBK)"},
      {kCp437, "5€", "5", U'€', "'€' cannot be written in code page 437"},
  };
  for (const Case& c : cases) {
    TableReset();
    SetTableCodePage(CodePage{c.page});
    Write("t.dbf", Names(1, {}));
    Open(File("t.dbf"));
    std::string bytes;
    char32_t unmapped = 0;
    EXPECT_FALSE(EngineText(c.typed, &bytes, &unmapped)) << c.typed;
    EXPECT_EQ(bytes, c.before) << c.typed;
    EXPECT_EQ(unmapped, c.unmapped) << c.typed;
    EXPECT_EQ(UnwritableText(unmapped), c.message);
  }
}

TEST_F(CodePageTest, TypedCharsBeforeCountsCharactersOfTheTablesBytes) {
  // The fault of "NAME = '...' .AND. NOFIELD" is at the byte where NOFIELD
  // starts; the cursor goes before its character. A position inside the
  // bytes of a character counts the characters before that one.
  struct Case {
    KnownCodePage page;
    std::string typed;
    std::size_t inside;  // a byte position in the text constant
    int chars_before;    // characters before the one holding it
  };
  const Case cases[] = {
      {kCp1252, "NAME = 'Müller' .AND. NOFIELD", 10, 10},
      {kUtf8, "NAME = 'Müller 北京' .AND. NOFIELD", 10, 9},
      {kUtf8, "NAME = 'Müller 北京' .AND. NOFIELD", 18, 15},
      {kCp936, "NAME = '北京市' .AND. NOFIELD", 9, 8},
      {kCp936, "NAME = '北京市' .AND. NOFIELD", 12, 10},
      {kCp437, "NAME = '╔═╗' .AND. NOFIELD", 9, 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    TableReset();
    SetTableCodePage(CodePage{c.page});
    Write("t.dbf", Names(1, {}));
    Open(File("t.dbf"));
    std::string bytes;
    char32_t unmapped = 0;
    ASSERT_TRUE(EngineText(c.typed, &bytes, &unmapped));
    const std::u32string chars = DecodeUtf8Text(c.typed);
    EXPECT_EQ(TypedCharsBefore(c.typed, bytes.find("NOFIELD")),
              static_cast<int>(chars.find(U"NOFIELD")));
    EXPECT_EQ(TypedCharsBefore(c.typed, c.inside), c.chars_before);
    EXPECT_EQ(TypedCharsBefore(c.typed, 0), 0);
    EXPECT_EQ(TypedCharsBefore(c.typed, bytes.size()),
              static_cast<int>(chars.size()));
  }
}

}  // namespace
}  // namespace virno
