// Tests of which code page a table is read in: the order of the evidence,
// the UTF-8 exception, the choice on every variants fixture, and the guess
// measured on samples of the languages each candidate page serves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fixtures.h"
#include "util/codepage.h"
#include "util/dbf_sample.h"
#include "variant_code_pages.h"

namespace virno {
namespace {

using namespace std::string_view_literals;

// Pages are compared by name so that a failing check prints a readable page name instead of a
// number.
std::string Name(CodePage page) {
  return std::string(CodePageInfoOf(page).name);
}

// A sample of values encoded in a page; ASSERTs that each can be.
std::string Encoded(CodePage page, const std::vector<std::string>& values) {
  std::string sample;
  for (const std::string& v : values) {
    std::string bytes;
    // EncodeTyped turns the UTF-8 source text into the page's bytes. A failure is reported, but
    // the sample is still built.
    const EncodeResult r = EncodeTyped(page, v, &bytes);
    EXPECT_TRUE(r.ok) << v << " in " << Name(page);
    // Blanks pad each value to 40 bytes, so it reaches AddToSample like a fixed-width field that
    // does not fill its width.
    bytes.resize(40, ' ');  // a field of 40
    AddToSample(&sample, bytes, false);
  }
  return sample;
}

// ---------------------------------------------------------------------------
// The order of the evidence

TEST(ChooseCodePageTest, OrderOfTheEvidence) {
  const std::string cyrillic_1251 = Encoded(CodePage{kCp1251}, {"Москва"});
  const std::string utf8 = Encoded(CodePage{kUtf8}, {"Café Müller"});
  const std::string ascii = Encoded(CodePage{kCp437}, {"Smith"});
  struct Case {
    const char* what;
    CodePageEvidence evidence;
    KnownCodePage page;
    CodePageSource source;
  };
  // The cases set out the order of precedence: the option, then a .cpg that names a page, then a
  // known language driver byte, then the driver name when that byte is 0, then the guess, then
  // 437. Text that reads as UTF-8 overrides a declared single-byte page such as 0x03's 1252. It
  // does not override a double-byte page such as 0x7A's 936, nor the option.
  const Case cases[] = {
      {"the option before everything",
       {.option = "koi8-r", .cpg = "1252", .ldid = 0x26, .sample = utf8},
       kKoi8R,
       CodePageSource::kOption},
      {"the option even over UTF-8 text",
       {.option = "cp850", .sample = utf8},
       kCp850,
       CodePageSource::kOption},
      {".cpg before the byte",
       {.cpg = "936\n", .ldid = 0x01},
       kCp936,
       CodePageSource::kCpg},
      {"a .cpg naming nothing gives way to the byte",
       {.cpg = "OEM", .ldid = 0x65},
       kCp866,
       CodePageSource::kLanguageDriver},
      {"the byte before the driver name",
       {.ldid = 0x03, .driver_name = "DB866RU0"},
       kCp1252,
       CodePageSource::kLanguageDriver},
      {"the driver name when the byte is 0",
       {.ldid = 0x00, .driver_name = "DB866RU0"},
       kCp866,
       CodePageSource::kDriverName},
      {"an unknown byte declares nothing",
       {.ldid = 0xF0, .sample = cyrillic_1251},
       kCp1251,
       CodePageSource::kGuessed},
      {"the guess",
       {.sample = cyrillic_1251},
       kCp1251,
       CodePageSource::kGuessed},
      {"ASCII decides nothing",
       {.sample = ascii},
       kCp437,
       CodePageSource::kDefault},
      {"nothing at all", {}, kCp437, CodePageSource::kDefault},
      {"UTF-8 text over a declared single-byte page",
       {.ldid = 0x03, .sample = utf8},
       kUtf8,
       CodePageSource::kGuessed},
      {"a declared double-byte page stays",
       {.ldid = 0x7A, .sample = utf8},
       kCp936,
       CodePageSource::kLanguageDriver},
  };
  for (const Case& c : cases) {
    CodePageChoice choice;
    ASSERT_TRUE(ChooseCodePage(c.evidence, &choice)) << c.what;
    EXPECT_EQ(Name(choice.page), Name(CodePage{c.page})) << c.what;
    EXPECT_EQ(choice.source, c.source) << c.what;
  }
}

TEST(ChooseCodePageTest, SaysWhatUtf8OverruledAndWhatCpgWasNotRead) {
  CodePageChoice choice;
  const std::string utf8 = Encoded(CodePage{kUtf8}, {"Grüße"});
  // UTF-8 text overrides the 1252 named by the .cpg, and the choice still records the page that
  // was declared and where the declaration came from.
  ASSERT_TRUE(ChooseCodePage({.cpg = "1252", .sample = utf8}, &choice));
  EXPECT_TRUE(choice.utf8_over_declared);
  EXPECT_EQ(choice.declared, CodePage{kCp1252});
  EXPECT_EQ(choice.declared_source, CodePageSource::kCpg);
  EXPECT_FALSE(choice.cpg_unreadable);

  ASSERT_TRUE(
      ChooseCodePage({.cpg = "no such code page", .ldid = 0x03}, &choice));
  EXPECT_TRUE(choice.cpg_unreadable);
  EXPECT_FALSE(choice.utf8_over_declared);
  EXPECT_EQ(choice.page, CodePage{kCp1252});
}

TEST(ChooseCodePageTest, UnknownOptionIsRefusedAndLeavesTheChoiceAlone) {
  CodePageChoice choice;
  choice.page = CodePage{kCp866};
  // An option naming no known page, or an empty one, makes ChooseCodePage return false. The page
  // already in the choice, 866 here, is left alone.
  EXPECT_FALSE(ChooseCodePage({.option = "cp9999", .ldid = 0x03}, &choice));
  EXPECT_FALSE(ChooseCodePage({.option = ""}, &choice));
  EXPECT_EQ(choice.page, CodePage{kCp866});
}

TEST(ChooseCodePageTest, Utf8MustHoldThroughoutToOverruleADeclaration) {
  // One byte that is not UTF-8 among good sequences keeps the declared page;
  // a sequence cut where its field ends does not count against UTF-8, one
  // cut before a blank does.
  std::string mixed = Encoded(CodePage{kUtf8}, {"Grüße", "Café"});
  // 0xE9 followed by a blank is a broken UTF-8 sequence inside a value, and it keeps the declared
  // 1252.
  AddToSample(&mixed, "Caf\xE9 ", false);
  std::string cut = Encoded(CodePage{kUtf8}, {"Grüße"});
  // "Stra\xC3" fills its own five bytes, so the sample marks it as possibly cut and the lone lead
  // byte is forgiven.
  AddToSample(&cut, "Stra\xC3", false);  // "Straß" cut by a 5-byte field
  std::string cut_in_memo = Encoded(CodePage{kUtf8}, {"Grüße"});
  // Taken as a memo, the same bytes are not treated as cut at a field's end, so the broken
  // sequence counts against UTF-8.
  AddToSample(&cut_in_memo, "Stra\xC3", true);
  struct Case {
    const std::string* sample;
    KnownCodePage page;
  };
  const Case cases[] = {
      {&mixed, kCp1252}, {&cut, kUtf8}, {&cut_in_memo, kCp1252}};
  for (const Case& c : cases) {
    CodePageChoice choice;
    ASSERT_TRUE(ChooseCodePage({.ldid = 0x03, .sample = *c.sample}, &choice));
    EXPECT_EQ(Name(choice.page), Name(CodePage{c.page}));
  }
}

TEST(AddToSampleTest, EndsEachValueAndStopsAtTheLimit) {
  std::string s;
  // Trailing blanks are dropped and a value that ends inside its field is closed with 0. A value
  // that fills its field is closed with 0x1F, which marks that it may have been cut.
  AddToSample(&s, "AB  ", false);
  AddToSample(&s, "CDEF", false);  // fills its field: may be cut there
  AddToSample(&s, "memo", true);
  AddToSample(&s, "\0\0"sv, false);
  EXPECT_EQ(s, "AB\0CDEF\x1Fmemo\0\0"sv);

  std::string limited;
  // With a limit of 5 the value is cut to four bytes plus the 0x1F mark. Once the limit is
  // reached, later values add nothing.
  AddToSample(&limited, "ABCDEFGH", true, 5);
  EXPECT_EQ(limited, "ABCD\x1F");
  AddToSample(&limited, "XY", true, 5);
  EXPECT_EQ(limited, "ABCD\x1F");
}

// ---------------------------------------------------------------------------
// Every variants fixture

std::string VariantsPath(const char* path) {
  return std::string(test::kFixtureDir) + "variants/" + path;
}

// cpg is empty when the table has no .cpg file beside it. sample holds the table's character
// values, gathered by CharSample.
struct FixtureEvidence {
  test::SampleTable table;
  std::optional<std::string> cpg;
  std::string sample;
};

FixtureEvidence ReadEvidence(const char* path) {
  FixtureEvidence e;
  e.table = test::ReadSampleTable(VariantsPath(path));
  std::filesystem::path cpg = VariantsPath(path);
  // The .cpg is found by swapping the table file's extension.
  cpg.replace_extension(".cpg");
  e.cpg = test::ReadWholeFile(cpg.string());
  e.sample = test::CharSample(e.table);
  return e;
}

// The option is never set, so only the files' own declarations and the text decide.
CodePageEvidence EvidenceOf(const FixtureEvidence& e) {
  CodePageEvidence ev;
  if (e.cpg) ev.cpg = *e.cpg;
  ev.ldid = e.table.ldid;
  ev.driver_name = e.table.driver_name;
  ev.sample = e.sample;
  return ev;
}

class VariantsChoiceTest
    : public testing::TestWithParam<test::VariantCodePage> {};

TEST_P(VariantsChoiceTest, ChosenPageAndWhy) {
  const test::VariantCodePage& c = GetParam();
  const FixtureEvidence e = ReadEvidence(c.path);
  ASSERT_TRUE(e.table.ok) << c.path;
  CodePageChoice choice;
  ASSERT_TRUE(ChooseCodePage(EvidenceOf(e), &choice));
  EXPECT_EQ(Name(choice.page), Name(CodePage{c.page}));
  // Sources are compared through their names so that a failure prints them readably.
  EXPECT_EQ(CodePageSourceName(choice.source), CodePageSourceName(c.source));
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, VariantsChoiceTest, testing::ValuesIn(test::kVariantCodePages),
    [](const testing::TestParamInfo<test::VariantCodePage>& param) {
      // Each fixture gets a test named from its path.
      return test::FixtureTestName(param.param.path);
    });

TEST_P(VariantsChoiceTest, TextShowsAsItsExpectedReading) {
  // Field names and character values decoded in the chosen page against
  // what other readers read in the table's real encoding (values holding
  // controls are left out: they show as glyphs here).
  const test::VariantCodePage& c = GetParam();
  const FixtureEvidence e = ReadEvidence(c.path);
  CodePageChoice choice;
  ASSERT_TRUE(ChooseCodePage(EvidenceOf(e), &choice));
  const auto json_text = test::ReadWholeFile(VariantsPath("expected/") +
                                             c.path + std::string(".json"));
  ASSERT_TRUE(json_text) << c.path;
  test::Json expected;
  ASSERT_TRUE(test::ParseJson(*json_text, &expected)) << c.path;
  const test::Json* fields = test::JsonFind(expected, "fields");
  const test::Json* records = test::JsonFind(expected, "records");
  ASSERT_TRUE(fields != nullptr && records != nullptr);
  // The expected file must list exactly as many fields as the table header has.
  ASSERT_EQ(fields->items.size(), e.table.fields.size());
  for (std::size_t f = 0; f < e.table.fields.size(); ++f) {
    const test::Json* name = test::JsonFind(fields->items[f], "name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(DecodeShownString(choice.page, e.table.fields[f].name),
              name->text);
  }
  std::size_t compared = 0;
  std::size_t beyond_ascii = 0;
  for (std::size_t r = 0; r < records->items.size(); ++r) {
    const test::Json* recno = test::JsonFind(records->items[r], "recno");
    const test::Json* values = test::JsonFind(records->items[r], "values");
    ASSERT_TRUE(recno != nullptr && values != nullptr);
    // recno is 1-based, and the expected file may list only some of the records.
    const auto index = static_cast<std::size_t>(recno->number) - 1;
    ASSERT_LT(index, e.table.records.size());
    for (const test::SampleField& f : e.table.fields) {
      const test::Json* value = test::JsonFind(*values, f.name);
      // Only character fields that are not binary, and that have a string value in the expected
      // file, are compared.
      if (f.type != 'C' || f.binary || value == nullptr ||
          value->kind != test::Json::kString) {
        continue;
      }
      // A value with a byte from 0 to 0x1F in its expected text is skipped, because those bytes
      // show as glyphs here.
      if (std::any_of(value->text.begin(), value->text.end(),
                      [](char ch) { return ch >= 0 && ch < 0x20; })) {
        continue;
      }
      // The raw field bytes are cut from the stored record by the field's offset and length,
      // without trimming.
      const std::string_view raw =
          std::string_view(e.table.records[index]).substr(f.offset, f.length);
      EXPECT_EQ(DecodeShownString(choice.page, raw), value->text)
          << c.path << " record " << index + 1 << " " << f.name;
      ++compared;
      // Where char is signed, a negative char marks a byte above 0x7F. This counts how many
      // compared values actually test letters beyond ASCII.
      beyond_ascii += std::any_of(value->text.begin(), value->text.end(),
                                  [](char ch) { return ch < 0; });
    }
  }
  std::printf("%s: %zu values, %zu beyond ASCII\n", c.path, compared,
              beyond_ascii);
}

// The page named in tables.tsv's iconv column, read as a .cpg would be.
std::map<std::string, std::string> RealEncodings() {
  // Blank lines and lines starting with '#' are skipped. The key is the first column and the value
  // is the third, the text between the second and third tabs. A line with fewer than three tabs is
  // skipped.
  std::map<std::string, std::string> out;
  const auto tsv = test::ReadWholeFile(VariantsPath("tables.tsv"));
  // A missing tables.tsv gives an empty map, which the test below rejects.
  if (!tsv) return out;
  std::size_t at = 0;
  while (at < tsv->size()) {
    std::size_t end = tsv->find('\n', at);
    if (end == std::string::npos) end = tsv->size();
    const std::string line = tsv->substr(at, end - at);
    at = end + 1;
    if (line.empty() || line[0] == '#') continue;
    const std::size_t t1 = line.find('\t');
    const std::size_t t2 = line.find('\t', t1 + 1);
    const std::size_t t3 = line.find('\t', t2 + 1);
    if (t3 == std::string::npos) continue;
    out[line.substr(0, t1)] = line.substr(t2 + 1, t3 - t2 - 1);
  }
  return out;
}

TEST(VariantsGuessTest, GuessAloneReadsEveryFixtureWithTextAsItsWriterMeant) {
  // The declarations put aside: the guess on the text of every fixture that
  // holds text above ASCII, judged by whether it shows the text as the real
  // encoding (tables.tsv) does.
  const auto real = RealEncodings();
  ASSERT_FALSE(real.empty());
  int right = 0;
  int total = 0;
  for (const test::VariantCodePage& c : test::kVariantCodePages) {
    const FixtureEvidence e = ReadEvidence(c.path);
    const auto it = real.find(c.path);
    ASSERT_NE(it, real.end()) << c.path;
    const auto truth = ParseCodePageName(it->second);
    const auto guess = GuessCodePage(e.sample);
    // A sample with no byte above ASCII gets no guess and is not counted.
    if (!guess) continue;  // ASCII only
    ASSERT_TRUE(truth) << it->second;
    if (*truth == CodePage{kIso8859_2}) continue;  // not a candidate
    ++total;
    // The guess counts as right when it shows the sample exactly as the real encoding does, even
    // if it names a different page.
    const bool same = DecodeShownString(*guess, e.sample) ==
                      DecodeShownString(*truth, e.sample);
    right += same ? 1 : 0;
    EXPECT_TRUE(same) << c.path << ": guessed " << Name(*guess) << ", is "
                      << Name(*truth);
  }
  std::printf("guess on the variants fixtures: %d of %d right\n", right, total);
  // At least 15 fixtures must have been judged, so that skipping everything cannot pass.
  EXPECT_GE(total, 15);
}

// ---------------------------------------------------------------------------
// The guess on samples of each page's languages

// Field values in the languages each candidate serves.
const std::map<std::string, std::vector<std::string>> kTexts = {
    {"fr",
     {"Café de la Gare", "Hôtel Bellevue", "Société Générale",
      "rue de l'Église", "François Lefèvre", "Hélène Mercier",
      "Boulangerie Pâtisserie", "déjà réglé", "Crème brûlée",
      "reçu le 3 février", "Noël à Besançon", "Gérant : Jérôme Dupré",
      "Électricité et Gaz", "Théâtre du Châtelet", "payé à réception"}},
    {"de",
     {"Müller", "Hauptstraße 12", "Grüße aus München", "Bäckerei Schäfer",
      "Jürgen Größ", "Köln", "Düsseldorf", "Österreich", "Übergabe am Tor",
      "Fußgängerzone", "Gebühren für März", "Schlüsseldienst Kühn",
      "Zahlung fällig", "Gemüse und Käse", "Lösung"}},
    {"es",
     {"Muñoz", "José García", "Peña Hermanos", "Cañón del Río",
      "Avenida de la Constitución", "Señora Núñez", "Málaga", "Córdoba",
      "Información general", "¿Dónde está?", "niño", "Almacén Gómez",
      "Calle Mayor 5, 2º", "Fábrica de Jabón", "Pedro Sánchez Ibáñez"}},
    {"pt",
     {"São Paulo", "João Gonçalves", "Conceição", "Informações",
      "Avenida da Liberdade", "Ação judicial", "Pão de Açúcar", "Calçada",
      "Guimarães", "Coração de Jesus", "Endereço de entrega", "Licitação nº 15",
      "Município de Viçosa", "Atenção", "Água mineral"}},
    {"it",
     {"Città di Castello", "Perché no", "Caffè Roma", "Università",
      "Niccolò Rossi", "Società Cooperativa", "Forlì", "Cantù", "più tardi",
      "Sarà consegnato lunedì", "Attività commerciale", "Libertà", "Però",
      "Qualità", "Virtù"}},
    {"sv",
     {"Göteborg", "Malmö", "Åsa Lindström", "Västerås", "Jönköping", "Sjöberg",
      "Räksmörgås", "Örebro", "Ängelholm", "Fröken Öberg", "Gävle", "Borås",
      "Umeå", "Hälsingborg", "Luleå"}},
    {"da",
     {"Ærø", "Århus", "Bjørn Nørgaard", "Københavns Kommune", "Frederiksværk",
      "Tromsø", "Løkken", "Grønland", "Sønderborg", "Hørsholm", "Næstved",
      "Ålborg", "Fjærland", "Brøndby", "Rødovre"}},
    {"pl",
     {"Łódź", "Gdańsk", "Kraków", "Wrocław", "Zażółć gęślą jaźń",
      "Świętokrzyska 12", "ulica Żeromskiego", "Częstochowa", "Rzeszów",
      "Białystok", "Spółka z o.o.", "Jędrzej Wójcik", "Płock", "Zielona Góra",
      "Gorzów Wielkopolski"}},
    {"cs",
     {"Přílišžluťoučký kůň", "Plzeň", "České Budějovice", "Ústí nad Labem",
      "Hradec Králové", "náměstí Míru", "Dvořák", "Jiří Novák", "Zlín",
      "Třebíč", "ulice Vítězná", "Kněžice", "Kroměříž", "Čeněk Šťastný",
      "Žďár nad Sázavou"}},
    {"sk",
     {"Košice", "Žilina", "Banská Bystrica", "Prešov", "Ľubomír Kováč",
      "Trenčín", "Štúrova 5", "Dĺžka", "Poľana", "Nové Zámky", "Rožňava",
      "Michalovce", "Bardejovská", "Ružomberok", "Ďurčanský"}},
    {"hu",
     {"Győr", "Pécs", "Székesfehérvár", "Kőszeg", "Nyíregyháza", "Szőlő utca",
      "Őrség", "Ünnepi nyitvatartás", "Tűzoltó", "Kecskemét", "Szombathely",
      "Hódmezővásárhely", "Békéscsaba", "Zalaegerszeg", "Bánki Donát"}},
    {"hr",
     {"Čakovec", "Šibenik", "Đakovo", "Međimurje", "Karlovačka", "Vukovarska",
      "Požega", "Ćiro", "Varaždin", "Koprivnica", "Slavonski Brod", "Petrinja",
      "Križevci", "Županja", "Gospić"}},
    {"ru",
     {"Москва", "Санкт-Петербург", "ул. Ленина, д. 5", "Иванов Иван Иванович",
      "ПЕТРОВ", "Новосибирск", "Екатеринбург", "ООО \"Ромашка\"",
      "Счет-фактура 15", "Доставка до склада", "Оплата наличными",
      "Итого к оплате", "Нижний Новгород", "Красная площадь",
      "Смирнова Ольга"}},
    {"uk",
     {"Київ", "Львів", "Харків", "Одеса", "Дніпро", "Запоріжжя",
      "Івано-Франківськ", "вулиця Шевченка", "Їжак", "Чернігів", "Житомир",
      "Гаврилюк Олена", "Полтава", "Тернопіль", "Рівне"}},
    {"bg",
     {"София", "Пловдив", "Варна", "Бургас", "Стара Загора", "Велико Търново",
      "Русе", "Благоевград", "Шумен", "Добрич", "Хасково", "бул. Витоша",
      "Пазарджик", "Кърджали", "Ямбол"}},
    {"zh-Hans",
     {"北京市", "上海市浦东新区", "广州市天河区", "中华人民共和国", "张伟",
      "王芳", "李娜", "有限公司", "深圳市", "发货日期", "订单号", "客户名称",
      "南京路", "人民大道", "测试数据"}},
    {"zh-Hant",
     {"臺北市", "台灣", "香港特別行政區", "中華民國", "陳大文", "林志明",
      "有限公司", "高雄市", "訂單編號", "客戶名稱", "國語", "新北市板橋區",
      "營業稅", "銀行帳號", "測試資料"}},
};

struct PageLanguages {
  KnownCodePage page;
  std::vector<const char*> languages;
};

// Each language listed here must be a key in both kTexts and kFreshTexts, because map::at throws
// on a missing key.
const PageLanguages kGuessPages[] = {
    {kCp1252, {"fr", "de", "es", "pt", "it", "sv", "da"}},
    {kCp850, {"fr", "de", "es", "pt", "it", "sv", "da"}},
    {kCp437, {"de", "es", "sv"}},
    {kCp1250, {"pl", "cs", "sk", "hu", "hr"}},
    {kCp1251, {"ru", "uk", "bg"}},
    {kCp866, {"ru", "bg"}},
    {kCp936, {"zh-Hans"}},
    {kCp950, {"zh-Hant"}},
    {kUtf8, {"fr", "de", "pl", "cs", "ru", "uk", "zh-Hans", "zh-Hant"}},
};

// Values written after the guess was set, never used to set it: how it does
// on text it has not seen.
const std::map<std::string, std::vector<std::string>> kFreshTexts = {
    {"fr",
     {"Librairie Méditerranée", "Mairie de Saint-Étienne", "Agnès Béranger",
      "Clôture annuelle", "Pharmacie du Marché", "Fermé le mercredi"}},
    {"de",
     {"Blumenstraße 7", "Jörg Schönfeld", "Lübeck", "Prüfung bestanden",
      "Gärtnerei Weiß", "Räumungsverkauf"}},
    {"es",
     {"Logroño", "Cáceres", "Ramón Jiménez", "Librería Española",
      "Teléfono móvil", "Pequeña Empresa"}},
    {"pt",
     {"Brasília", "Florianópolis", "Maranhão", "Associação Comercial",
      "Gestão de Contratos", "Ribeirão Preto"}},
    {"it",
     {"Così com'è", "Ristorante Lucà", "Lunedì chiuso", "Verità", "Gioventù",
      "Perché sì"}},
    {"sv",
     {"Sundsvall Östra", "Västerbotten", "Skövde", "Håkan Ström", "Älvsjö",
      "Kärrtorp"}},
    {"da",
     {"Kjøbenhavn", "Næstved Øst", "Nørrebro", "Bornholms Å", "Hillerød",
      "Ærøskøbing"}},
    {"pl",
     {"Poznań", "Łukasz Wiśniewski", "Bielsko-Biała", "Kraśnik", "Jelenia Góra",
      "Mińsk Mazowiecki"}},
    {"cs",
     {"Olomouc Hlavní nádraží", "Jihlava Masarykovo náměstí", "Hodonín",
      "Karlovy Vary Lázně", "Říčany", "Mladá Boleslav"}},
    {"sk",
     {"Trnava Hlavná", "Poprad Námestie", "Martin Ďurčo", "Lučenec", "Humenné",
      "Spišská Nová Ves"}},
    {"hu",
     {"Miskolc Fő utca", "Sopron Várkerület", "Eger Dobó tér", "Veszprém",
      "Tatabánya", "Szolnok Kossuth tér"}},
    {"hr",
     {"Zadar Široka ulica", "Đurđevac", "Vinkovci Trg bana Šokčevića", "Čazma",
      "Našice", "Ivanić-Grad"}},
    {"ru",
     {"Воронеж", "ул. Пушкина", "Самара", "Кузнецов Алексей", "Челябинск",
      "ЗАО Восход"}},
    {"uk",
     {"Вінниця", "Луцьк", "Ужгород", "Черкаси", "Кропивницький", "Бориспіль"}},
    {"bg", {"Габрово", "Враца", "Сливен", "Плевен", "Смолян", "Търговище"}},
    {"zh-Hans",
     {"杭州市西湖区", "成都市", "武汉市", "销售部", "联系电话", "仓库地址"}},
    {"zh-Hant",
     {"台中市", "桃園市", "臺南市", "聯絡電話", "銷售部", "倉庫地址"}},
};

// worst_single starts at 100 so that std::min can only lower it. right_longer and total_longer add
// up the samples of 2, 4 and 6 fields over all pages.
struct Rates {
  int worst_single = 100;  // per cent: the worst page on one field
  int right_longer = 0;    // samples of two or more fields read right
  int total_longer = 0;
};

// Samples of 1, 2, 4 and 6 field values of a language, encoded in a page,
// each value starting a sample in turn. A guess is right when it shows the
// sample as the page it was written in does (437 and 850 share most of
// their letters, so either may read a text right). Prints a table.
Rates MeasureGuess(const std::map<std::string, std::vector<std::string>>& texts,
                   const char* title) {
  const int lengths[] = {1, 2, 4, 6};
  std::printf("%s\n%-8s %9s %9s %9s %9s\n", title, "page", "1 field",
              "2 fields", "4 fields", "6 fields");
  Rates rates;
  std::string misses;
  for (const PageLanguages& p : kGuessPages) {
    const CodePage page{p.page};
    std::printf("%-8s", Name(page).c_str());
    for (const int len : lengths) {
      int right = 0;
      int total = 0;
      for (const char* lang : p.languages) {
        const std::vector<std::string>& values = texts.at(lang);
        // Indices wrap around the value list. With 15 values, a 4-field sample starting at 13
        // takes values 13, 14, 0 and 1, so each value starts exactly one sample.
        for (std::size_t start = 0; start < values.size(); ++start) {
          std::vector<std::string> sample_values;
          for (int k = 0; k < len; ++k) {
            sample_values.push_back(
                values[(start + static_cast<std::size_t>(k)) % values.size()]);
          }
          const std::string sample = Encoded(page, sample_values);
          const auto guess = GuessCodePage(sample);
          // A sample that is only ASCII is neither right nor wrong, and is not counted.
          if (!guess) continue;  // ASCII only
          ++total;
          const bool same = DecodeShownString(*guess, sample) ==
                            DecodeShownString(page, sample);
          right += same ? 1 : 0;
          if (!same) {
            misses += " " + sample_values[0] + (len > 1 ? "..." : "") + " (" +
                      Name(page) + " as " + Name(*guess) + ")";
          }
        }
      }
      std::printf(" %4d/%-4d", right, total);
      if (len == 1 && total > 0) {
        // The percentage uses integer division: 14 right out of 15 gives 93, not 93.3.
        rates.worst_single = std::min(rates.worst_single, 100 * right / total);
      } else if (len > 1) {
        rates.right_longer += right;
        rates.total_longer += total;
      }
    }
    std::printf("\n");
  }
  std::printf("read wrong:%s\n", misses.c_str());
  return rates;
}

TEST(GuessRateTest, SamplesOfTheLanguagesEachPageServes) {
  const Rates r = MeasureGuess(kTexts, "samples the guess was set on:");
  std::printf("worst page on one field: %d%%\n", r.worst_single);
  EXPECT_GE(r.worst_single, 90);
  // On the texts it was set on, every sample of two or more fields must be read right.
  EXPECT_EQ(r.right_longer, r.total_longer);
}

TEST(GuessRateTest, SamplesTheGuessHasNotSeen) {
  const Rates r = MeasureGuess(kFreshTexts, "fresh samples:");
  std::printf("worst page on one field: %d%%; two or more fields: %d/%d\n",
              r.worst_single, r.right_longer, r.total_longer);
  EXPECT_GE(r.worst_single, 75);
  // The test is cross-multiplied to require at least 97 per cent without rounding, for example 291
  // of 300.
  EXPECT_GE(r.right_longer * 100, r.total_longer * 97);
}

TEST(GuessRateTest, AFewValuesAmongManyInAscii) {
  // A table whose text is mostly ASCII (codes, numbers, English names) with
  // a few values of another language: 2000 ASCII values and 1, 2 or 4 of
  // the language's, for each page and each value. The ASCII part must not
  // carry the guess to a page that reads the few letters wrong.
  std::vector<std::string> ascii;
  // There are three ASCII patterns in turn: "Customer r", "r Main Street" and "AB-" followed by r
  // * 7.
  for (int r = 0; r < 2000; ++r) {
    ascii.push_back(r % 3 == 0   ? "Customer " + std::to_string(r)
                    : r % 3 == 1 ? std::to_string(r) + " Main Street"
                                 : "AB-" + std::to_string(r * 7));
  }
  int right = 0;
  int total = 0;
  std::string misses;
  for (const PageLanguages& p : kGuessPages) {
    const CodePage page{p.page};
    for (const char* lang : p.languages) {
      const std::vector<std::string>& values = kTexts.at(lang);
      for (const int few : {1, 2, 4}) {
        // Stepping by 3 through 15 values gives five starting points: 0, 3, 6, 9 and 12.
        for (std::size_t start = 0; start < values.size(); start += 3) {
          std::vector<std::string> sample_values = ascii;
          for (int k = 0; k < few; ++k) {
            // Inserting at 500 * k in the growing vector puts the values 500 places apart. The
            // first one is at the very start of the sample.
            sample_values.insert(
                sample_values.begin() + 500 * k,
                values[(start + static_cast<std::size_t>(k)) % values.size()]);
          }
          const std::string sample = Encoded(page, sample_values);
          const auto guess = GuessCodePage(sample);
          if (!guess) continue;
          ++total;
          const bool same = DecodeShownString(*guess, sample) ==
                            DecodeShownString(page, sample);
          right += same ? 1 : 0;
          // Misses are listed only for two or four values, so the single-value cases do not flood
          // the report.
          if (!same && few > 1) {
            misses += " " + values[start] + "... (" + Name(page) + " as " +
                      Name(*guess) + ")";
          }
        }
      }
    }
  }
  std::printf("a few values among 2000 in ASCII: %d/%d read right\n", right,
              total);
  std::printf("read wrong with two or more:%s\n", misses.c_str());
  // At least 90 per cent of these samples must be read as written, checked by cross-multiplying.
  EXPECT_GE(right * 100, total * 90);
}

}  // namespace
}  // namespace virno
