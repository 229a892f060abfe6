// codepage_guess.cpp - which code page a table's text is in: the order of
// the evidence (ChooseCodePage) and the guess from the text itself
// (GuessCodePage).
//
// The guess first asks whether the sample is UTF-8. If not, each candidate
// page scores the sample; the best score wins. A score adds penalties, never
// rewards, so that the page under which the text reads most like text wins:
//   - a byte the page leaves undefined or reads as a control;
//   - for a single-byte page, each letter above 127 costs by how common it is
//     in the languages the page serves (the best-fitting language of the page
//     is taken for the whole sample); two such letters side by side in a
//     Latin word cost more in the languages where that is rare (French) than
//     where it is usual (Czech); a lower-case letter followed by an upper-case
//     one in a word, and a Cyrillic letter beside a Latin one, cost much;
//     box drawing beside a letter costs much, among blanks or other box
//     drawing little; signs cost more inside a word than outside;
//   - for a double-byte page, each character costs by where it lies: the
//     common hanzi (GB2312 level 1; Big5's frequent characters) little, the
//     rarer ones and the kana, Greek and Cyrillic rows more, user-defined
//     areas and sequences that do not decode most.
// The figures were set on samples of the languages each page serves; the
// tests measure how often the guess is right.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "util/codepage.h"
#include "util/codepage_int.h"

namespace virno {

namespace {

enum ByteClass : std::uint8_t {
  kSep,  // ASCII but a letter: blank, digit, sign, control
  kAsciiUpper,
  kAsciiLower,
  kHighUpper,  // a letter above 127 of the page's own script
  kHighLower,
  kHighCaseless,
  kForeign,     // a letter of another script (Greek in 437)
  kBox,         // box drawing, blocks and shades
  kQuote,       // quotation marks and apostrophes: at home beside letters
  kSignCommon,  // signs text often holds: ° € £ § – NBSP ...
  kSignOther,
  kUndefined,  // does not decode, or a control
};

bool IsLetterClass(std::uint8_t c) {
  return c >= kAsciiUpper && c <= kHighCaseless;
}
bool IsUpperClass(std::uint8_t c) {
  return c == kAsciiUpper || c == kHighUpper;
}
bool IsLowerClass(std::uint8_t c) {
  return c == kAsciiLower || c == kHighLower;
}

// Costs, in nats (the negative natural logarithm of how likely a thing is in
// text of the page's languages), so that every page and every kind of
// evidence is weighed on one scale.
constexpr float kUndefinedCost = 16.0f;  // a byte that does not decode
constexpr float kForeignCost = 10.0f;    // a letter of another script
constexpr float kOffLanguage = 10.0f;    // a letter no language of the page
                                         // uses (ð in French)
constexpr float kLetterFloor = 0.02f;    // per cent: the rarest letter
constexpr float kCaseFlipCost = 4.0f;    // lower then upper in a word
constexpr float kMixCost = 5.0f;         // Latin beside Cyrillic in a word
constexpr float kRuleCost = 4.0f;        // a letter beside one its language
                                         // never puts there
constexpr float kAloneCost = 3.0f;       // a letter above ASCII as a word
constexpr float kBoxByLetter = 12.0f;
constexpr float kBoxAlone = 8.0f;
constexpr float kBoxInLine = 3.0f;  // beside the same sign: a line
constexpr float kQuoteCost = 7.0f;
constexpr float kSignCommonCost = 7.0f;
constexpr float kSignOtherCost = 10.0f;
constexpr float kSignByLetter = 1.5f;   // added for a letter on one side
constexpr float kSignInWord = 3.0f;     // added for letters on both sides
constexpr float kOrdinalCost = 3.0f;    // º ª ° after a number (2º, nº)
constexpr float kLatinWordCost = 1.0f;  // a word of ASCII letters in a
                                        // Cyrillic page's text
constexpr float kHanByLatin = 3.0f;     // a double-byte character beside
                                        // an ASCII letter
// ASCII counts only beside text above it: at most this many ASCII letters,
// and a Cyrillic page's Latin words at most this many, per byte above 127.
// A table's ASCII part (codes, numbers, English names) is often not in the
// language of its other text, and a double-byte page, which reads ASCII as
// itself, must not win a mostly ASCII table on its ASCII part alone.
constexpr float kAsciiLettersPerHigh = 20.0f;
constexpr float kLatinWordsPerHigh = 1.0f;
// Double-byte characters, by where they lie (about the negative logarithm
// of one character's share of Chinese text in that range).
constexpr float kHanCommon = 7.0f;       // GB2312 level 1
constexpr float kBig5Common = 8.5f;      // Big5's 5401 frequent characters
constexpr float kHanRare = 13.5f;        // GB2312 level 2, Big5's others
constexpr float kHanPunctuation = 6.0f;  // punctuation, full-width forms
constexpr float kHanSigns = 12.0f;       // kana, Greek, Cyrillic, phonetic
constexpr float kHanExtension = 14.0f;   // GBK's additions
constexpr float kUserDefined = 18.0f;

// What an ASCII byte costs in text (a double-byte page that takes it as
// the second byte of a character gets it back, since every page reads the
// other ASCII bytes alike).
float AsciiCost(unsigned char b) {
  if (b == ' ') return 2.0f;
  if (std::string_view("etaoinsrhldcu").find(static_cast<char>(b)) !=
      std::string_view::npos) {
    return 3.0f;
  }
  if (b >= 'a' && b <= 'z') {
    return std::string_view("jqxz").find(static_cast<char>(b)) !=
                   std::string_view::npos
               ? 6.0f
               : 4.5f;
  }
  if (b >= 'A' && b <= 'Z') return 4.5f;
  if (b >= '0' && b <= '9') return 4.0f;
  if (std::string_view(".,-/():'\"").find(static_cast<char>(b)) !=
      std::string_view::npos) {
    return 5.0f;
  }
  return b < 0x20 ? 0.0f : 7.0f;
}

// Languages: their letters above ASCII with the share of all letters of a
// text each one is, in per cent (lower case); letters found only beside
// certain others: "ñ>aeiou" (ñ comes before a vowel), "ß<aeiouy*" (ß comes
// after a vowel), where "$" stands for no letter (the word's end or start)
// "@" for an ASCII letter and "*" for a letter above ASCII; and the letters
// above ASCII that are a word on their own ("*": any; a Cyrillic one-letter
// word is common).
struct Language {
  const char* code;
  float rarity;         // how much rarer its tables are, in nats
  const char* letters;  // letter, share; blank-separated
  const char* rules;    // blank-separated
  const char* alone;
};

constexpr Language kLanguages[] = {
    {"fr", 0.0f,
     "é1.504 è.271 à.486 ê.218 ç.085 â.051 î.045 ô.023 û.06 ù.058 ë.008 "
     "ï.005 œ.018",
     "ç>aou à>$ ù>$ è<bcdfghjklmnpqrstvwxziu è>bcdfghjklmnpqrstvwxz "
     "ê<bcdfghlmnprstvu$ ê>bcdfghjklmnpqrstvwxz",
     "à"},
    {"de", 0.0f, "ä.578 ö.443 ü.995 ß.307 é.02", "ß<aeiouy*", ""},
    {"es", 0.0f, "á.502 é.433 í.725 ñ.311 ó.827 ú.168 ü.012",
     "ñ>aeiou* á>bcdfghjklmnpqrstvwxyz*$ ó>bcdfghjklmnpqrstvwxyz*$", ""},
    {"pt", 0.0f,
     "á.118 â.562 à.072 ã.733 ç.53 é.337 ê.45 í.132 ó.296 ô.635 õ.04 "
     "ú.207 ü.026",
     "ã>oes$ õ>e ç>aou* à>s$", "àé"},
    {"it", 0.0f, "à.635 è.263 é.1 ì.1 ò.1 ù.166 í.02 ó.02 ú.02",
     "à>$ è>$ é>$ ì>$ ò>$ ù>$", "è"},
    {"ca", 1.0f, "à.6 è.4 é.4 í.3 ò.3 ó.3 ú.2 ç.3 ï.05 ü.05",
     "ç>aou$ è<bcdfghjklmnpqrstvwxziu$", ""},
    {"nl", 0.5f, "ë.05 é.05 ï.02 è.02 ö.02 ü.02", "", ""},
    {"sv", 0.5f, "å1.338 ä1.797 ö1.305 é.05", "", "åö"},
    {"da", 0.5f, "å1.19 æ.872 ø.939 é.05",
     "æ>bcdfghjklmnpqrstvwxz$ æ<bcdfghjklmnpqrstvwxz$", "åø"},
    {"fi", 0.5f, "ä3.577 ö.444 å.003 š.02 ž.02", "", ""},
    {"is", 4.0f,
     "á1.799 æ.867 é.647 í1.57 ð4.393 ó.994 ö.777 ú.613 ý.228 þ1.455", "ð<@*",
     "á"},
    {"pl", 0.0f, "ą.699 ć.743 ę1.035 ł2.109 ń.362 ó1.141 ś.814 ź.078 ż.706", "",
     ""},
    {"cs", 0.0f,
     "á.867 č.462 ď.015 é.633 ě1.222 í1.643 ň.1 ó.024 ř.38 š.688 ť.04 "
     "ú.045 ů.204 ý.995 ž.721",
     "ě<bdfmnptv á>bcdfghjklmnpqrstvwxyz*$", ""},
    {"sk", 0.5f,
     "á2.1 ä.1 č1.0 ď.2 é.7 í1.6 ĺ.01 ľ.4 ň.1 ó.2 ô.2 ŕ.01 š.8 ť.3 ú.7 "
     "ý1.5 ž.8",
     "á>bcdfghjklmnpqrstvwxyz*$", ""},
    {"hu", 0.5f, "á3.4 é3.9 í.6 ó1.0 ö1.0 ő.9 ú.3 ü.6 ű.1",
     "á>bcdfghjklmnpqrstvwxyz*$ é>bcdfghjklmnpqrstvwxyz*$", ""},
    {"sl", 1.0f, "č1.0 š1.0 ž.8", "", ""},
    {"hr", 0.5f, "č1.1 ć.6 đ.2 š1.0 ž.8", "", ""},
    {"ro", 1.0f, "ă4.0 â.5 î1.2 ş1.3 ţ1.0", "", ""},
    {"ru", 0.0f,
     "о10.97 е8.45 а8.01 и7.35 н6.7 т6.26 с5.47 р4.73 в4.54 л4.4 к3.49 "
     "м3.21 д2.98 п2.81 у2.62 я2.01 ы1.9 ь1.74 г1.7 з1.65 б1.59 ч1.44 й1.21 "
     "х.97 ж.94 ш.73 ю.64 ц.48 щ.36 э.32 ф.26 ъ.04 ё.04",
     "", "*"},
    {"uk", 0.3f,
     "о9.4 а7.2 н6.5 и6.1 і5.5 в4.6 т4.9 е4.8 р4.6 с4.3 к3.6 л3.5 у3.9 "
     "д3.3 м3.1 п2.9 я2.6 з2.3 ь1.7 г1.6 б1.7 ч1.3 х1.1 й1.3 ж.9 ї.8 ц1.0 "
     "ш.7 ю.8 є.4 щ.4 ф.2 ґ.01",
     "", "*"},
    {"bg", 0.3f,
     "а9.1 о8.6 е8.0 и7.6 н6.4 т7.2 р5.1 с4.7 в4.0 л3.2 к3.5 д3.1 п2.9 "
     "м2.6 з1.9 ъ2.5 я1.9 у1.1 б1.3 г1.3 ч1.2 й.6 ж.7 ш.6 щ.7 ц.6 ю.2 ь.1 "
     "ф.1 х.7",
     "", "*"},
    {"sr", 1.0f,
     "а11.7 и9.8 о9.0 е8.4 н6.0 р4.9 с4.8 т4.6 ј4.4 в3.6 у4.3 д3.5 к3.6 "
     "л3.0 м3.3 п2.9 з1.7 б1.4 г1.6 ч1.1 ћ1.0 ж.6 ш.8 ђ.2 љ.5 њ.4 ц.9 "
     "џ.05 ф.2 х.2",
     "", "*"},
    {"be", 1.0f,
     "а8 о6 е6 ы4 і5 н5 р4 с4 т4 к3 л3 в3 м3 д3 п3 у3 я2 й2 з2 б2 ь2 г1.5 "
     "ч1.5 х1 ж.8 ш.8 ў1.5 ю.6 ц.8 э.5 ф.2 ё.5",
     "", "*"},
};

struct Candidate {
  KnownCodePage page;
  float prior;            // how much rarer its tables are, in nats (<= 0)
  const char* languages;  // codes, blank-separated; "" for double-byte
};

constexpr const char* kWestern = "fr de es pt it ca nl sv da fi is";
constexpr Candidate kCandidates[] = {
    {kCp1252, 0.0f, kWestern},
    {kCp1250, -1.0f, "pl cs sk hu sl hr ro de"},
    {kCp1251, -0.5f, "ru uk bg sr be"},
    {kCp866, -0.8f, "ru uk bg be"},
    {kCp437, -0.6f, kWestern},
    {kCp850, -1.0f, kWestern},
    {kCp936, -0.5f, ""},
    {kCp950, -0.8f, ""},
};

bool IsAsciiLetter(unsigned char b) {
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

// Neighbour classes of the letter rules.
constexpr int kNoLetter = 26;
constexpr int kHighByte = 27;
constexpr int kNeighbours = 28;

int NeighbourOf(const unsigned char* s, std::size_t n, std::size_t i,
                bool after) {
  if (after ? i + 1 >= n : i == 0) return kNoLetter;
  const unsigned char b = after ? s[i + 1] : s[i - 1];
  if (b >= 0x80) return kHighByte;
  if (b >= 'a' && b <= 'z') return b - 'a';
  if (b >= 'A' && b <= 'Z') return b - 'A';
  return kNoLetter;
}

// What every single-byte candidate reads from a sample: how often each byte
// above 127 comes, and beside what.
struct SampleCounts {
  std::array<std::uint32_t, 256> count{};
  std::array<std::uint32_t, 256> alone{};  // with no letter either side
  std::size_t ascii_words = 0;  // runs of two or more ASCII letters with no
                                // byte above 127 beside them
  std::size_t ascii_letters = 0;
  std::size_t high = 0;             // bytes above 127
  std::vector<std::uint32_t> next;  // [byte * kNeighbours + class]
  std::vector<std::uint32_t> prev;
};

void CountSample(const unsigned char* s, std::size_t n, SampleCounts* c) {
  c->next.assign(256 * kNeighbours, 0);
  c->prev.assign(256 * kNeighbours, 0);
  std::size_t run = 0;    // ASCII letters in a row
  bool run_high = false;  // a byte above 127 came just before the run
  for (std::size_t i = 0; i <= n; ++i) {
    const bool letter = i < n && IsAsciiLetter(s[i]);
    if (letter) {
      ++c->ascii_letters;
      if (run == 0) run_high = i > 0 && s[i - 1] >= 0x80;
      ++run;
      continue;
    }
    if (run >= 2 && !run_high && !(i < n && s[i] >= 0x80)) ++c->ascii_words;
    run = 0;
    if (i == n || s[i] < 0x80) continue;
    const int next = NeighbourOf(s, n, i, true);
    const int prev = NeighbourOf(s, n, i, false);
    ++c->count[s[i]];
    ++c->high;
    ++c->next[static_cast<std::size_t>(s[i] * kNeighbours + next)];
    ++c->prev[static_cast<std::size_t>(s[i] * kNeighbours + prev)];
    if (next == kNoLetter && prev == kNoLetter) ++c->alone[s[i]];
  }
}

// Calls f with each blank-separated word of s.
template <typename F>
void ForEachWord(std::string_view s, F f) {
  while (!s.empty()) {
    const std::size_t blank = s.find(' ');
    if (blank != 0) f(s.substr(0, blank));
    if (blank == std::string_view::npos) break;
    s.remove_prefix(blank + 1);
  }
}

std::u32string FromUtf8(std::string_view s) {
  std::u32string out;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  std::size_t n = s.size();
  while (n > 0) {
    char32_t c = 0;
    const int len = NextUtf8(p, n, &c);
    if (len <= 0) break;
    out.push_back(c);
    p += len;
    n -= static_cast<std::size_t>(len);
  }
  return out;
}

bool IsQuote(char32_t c) {
  return c == 0x2018 || c == 0x2019 || c == 0x201A || c == 0x201C ||
         c == 0x201D || c == 0x201E || c == 0x00AB || c == 0x00BB ||
         c == 0x2039 || c == 0x203A;
}

bool IsCommonSign(char32_t c) {
  static constexpr char32_t kCommon[] = {
      0x00A0, 0x00B0, 0x2013, 0x2014, 0x20AC, 0x00A3, 0x00A7, 0x00A9, 0x00AE,
      0x00B1, 0x00B7, 0x00D7, 0x00BD, 0x00BC, 0x00BE, 0x2116, 0x00BF, 0x00A1,
      0x00BA, 0x00AA, 0x2026, 0x2022, 0x2122, 0x00B5, 0x00B2, 0x00B3};
  return std::find(std::begin(kCommon), std::end(kCommon), c) !=
         std::end(kCommon);
}

bool IsCyrillic(char32_t c) {
  return c >= 0x0400 && c <= 0x052F;
}
bool IsLatin(char32_t c) {
  return (c >= 0x00C0 && c <= 0x024F) || (c >= 0x1E00 && c <= 0x1EFF);
}

// The bytes of a letter of the page in both cases; none when the page
// lacks it.
std::vector<std::uint8_t> BytesOfLetter(const SingleTable& t, char32_t c) {
  std::vector<std::uint8_t> out;
  for (std::size_t b = 0x80; b < 256; ++b) {
    if (t.cp[b] == kNoChar) continue;
    if (t.cp[t.letters.lower[b]] == c) {
      out.push_back(static_cast<std::uint8_t>(b));
    }
  }
  return out;
}

std::vector<LetterRule> RulesOf(const SingleTable& t, std::string_view rules) {
  std::vector<LetterRule> out;
  ForEachWord(rules, [&](std::string_view rule) {
    const std::size_t side = rule.find_first_of("<>");
    if (side == std::string_view::npos) return;
    const std::u32string letter = FromUtf8(rule.substr(0, side));
    std::uint32_t allowed = 0;
    for (const char c : rule.substr(side + 1)) {
      allowed |= c == '$'   ? 1u << kNoLetter
                 : c == '*' ? 1u << kHighByte
                 : c == '@' ? (1u << 26) - 1
                            : 1u << (c - 'a');
    }
    if (letter.size() != 1) return;
    for (const std::uint8_t b : BytesOfLetter(t, letter[0])) {
      out.push_back({b, rule[side] == '>', allowed});
    }
  });
  return out;
}

std::unique_ptr<GuessModel> BuildSingleModel(const Candidate& cand) {
  auto m = std::make_unique<GuessModel>();
  m->page = CodePage{cand.page};
  m->prior = cand.prior;
  m->cyrillic = cand.page == kCp1251 || cand.page == kCp866;
  const SingleTable& t = *SingleTableOf(m->page);
  for (std::size_t b = 0; b < 256; ++b) {
    const char32_t c = t.cp[b];
    const std::uint8_t f = t.letters.flags[b];
    std::uint8_t cls = kSep;
    if (b < 0x80) {
      cls = (f & kLetterUpper) != 0   ? kAsciiUpper
            : (f & kLetterLower) != 0 ? kAsciiLower
                                      : kSep;
    } else if (c == kNoChar || c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      cls = kUndefined;
    } else if (IsQuote(c)) {
      cls = kQuote;
      m->apostrophe[b] = c == 0x2019;
    } else if (IsCommonSign(c)) {
      cls = kSignCommon;
      m->ordinal[b] = c == 0x00BA || c == 0x00AA || c == 0x00B0;
    } else if (c >= 0x2500 && c <= 0x25A0) {
      cls = kBox;
    } else if ((f & kLetterAlpha) != 0) {
      const bool own = m->cyrillic ? IsCyrillic(c) : IsLatin(c);
      cls = !own                      ? kForeign
            : (f & kLetterUpper) != 0 ? kHighUpper
            : (f & kLetterLower) != 0 ? kHighLower
                                      : kHighCaseless;
    } else {
      cls = kSignOther;
    }
    m->cls[b] = cls;
  }
  ForEachWord(cand.languages, [&](std::string_view code) {
    for (const Language& lang : kLanguages) {
      if (code != lang.code) continue;
      // Each letter's share of all letters in per cent, and their sum.
      std::vector<std::pair<char32_t, float>> shares;
      float total = 0;
      ForEachWord(lang.letters, [&](std::string_view item) {
        char32_t letter = 0;
        const auto* p = reinterpret_cast<const unsigned char*>(item.data());
        const int len = NextUtf8(p, item.size(), &letter);
        if (len <= 0) return;
        const std::string number(item.substr(static_cast<std::size_t>(len)));
        const float pct = std::strtof(number.c_str(), nullptr);
        shares.emplace_back(letter, pct);
        total += pct;
      });
      const std::u32string alone_letters = FromUtf8(lang.alone);
      std::array<float, 256> cost{};
      std::array<float, 256> alone{};
      for (std::size_t byte = 0x80; byte < 256; ++byte) {
        if (m->cls[byte] < kHighUpper || m->cls[byte] > kHighCaseless) {
          continue;
        }
        const char32_t low = t.cp[t.letters.lower[byte]];
        cost[byte] = kOffLanguage;
        for (const auto& [letter, pct] : shares) {
          if (letter == low) {
            cost[byte] = -std::log(std::max(pct, kLetterFloor) / 100.0f);
          }
        }
        const bool word = alone_letters == U"*" ||
                          alone_letters.find(low) != std::u32string::npos;
        alone[byte] = word ? 0.0f : kAloneCost;
      }
      m->letter_cost.push_back(cost);
      m->alone_cost.push_back(alone);
      m->rarity.push_back(lang.rarity);
      m->rules.push_back(RulesOf(t, lang.rules));
      // The smaller a Latin language's share of letters above ASCII, the
      // likelier each ASCII letter (Cyrillic pages count Latin words
      // instead).
      m->ascii_cost.push_back(
          m->cyrillic ? 0.0f
                      : -std::log(1.0f - std::min(total, 50.0f) / 100.0f));
    }
  });
  return m;
}

std::unique_ptr<GuessModel> BuildDoubleModel(const Candidate& cand) {
  auto m = std::make_unique<GuessModel>();
  m->page = CodePage{cand.page};
  m->prior = cand.prior;
  const DoubleTable& t = *DoubleTableOf(m->page);
  const bool gbk = cand.page == kCp936;
  for (std::size_t b = 0; b < 256; ++b) {
    m->lead[b] = t.single[b] == kLeadByte;
    m->single_cost[b] = b < 0x80 ? 0.0f
                        : t.single[b] == kNoChar || m->lead[b]
                            ? kUndefinedCost
                            : kSignOtherCost;  // 0x80 (€) in 936
  }
  m->pair_cost.assign(128 * 256, -1.0f);
  for (std::size_t lead = 0x80; lead < 256; ++lead) {
    for (std::size_t trail = 0; trail < 256; ++trail) {
      const auto i = static_cast<std::size_t>((lead - 0x80) * 256 + trail);
      const char32_t c = t.pairs[i];
      if (c == kNoChar) continue;
      float cost = kHanExtension;
      if (c >= 0xE000 && c <= 0xF8FF) {
        cost = kUserDefined;
      } else if (gbk && trail >= 0xA1) {
        if (lead >= 0xB0 && lead <= 0xD7) {
          cost = kHanCommon;  // GB2312 level 1
        } else if (lead >= 0xD8 && lead <= 0xF7) {
          cost = kHanRare;  // level 2
        } else if (lead == 0xA1 || lead == 0xA3) {
          cost = kHanPunctuation;  // punctuation, full-width forms
        } else if (lead >= 0xA2 && lead <= 0xA9) {
          cost = kHanSigns;  // numbers, kana, Greek, Cyrillic, pinyin, boxes
        }
      } else if (!gbk) {
        if (lead == 0xA1 || lead == 0xA2) {
          cost = kHanPunctuation;  // punctuation and signs
        } else if (lead == 0xA3) {
          cost = kHanSigns;  // phonetic signs
        } else if ((lead >= 0xA4 && lead <= 0xC5) ||
                   (lead == 0xC6 && trail <= 0x7E)) {
          cost = kBig5Common;  // frequent characters
        } else if (c >= 0x2500 && c <= 0x25FF) {
          cost = kHanSigns;  // box drawing
        } else if (lead >= 0xC9 && lead <= 0xF9) {
          cost = kHanRare;  // less frequent characters
        }
      }
      m->pair_cost[i] = cost;
    }
  }
  return m;
}

void BuildModels() {
  if (!g_codepage.models.empty()) return;
  for (const Candidate& cand : kCandidates) {
    g_codepage.models.push_back(KindOf(CodePage{cand.page}) ==
                                        CodePageKind::kSingleByte
                                    ? BuildSingleModel(cand)
                                    : BuildDoubleModel(cand));
  }
}

float ScoreSingle(const GuessModel& m, const unsigned char* s, std::size_t n,
                  const SampleCounts& counts) {
  const auto high = static_cast<float>(counts.high);
  const float ascii_letters = std::min(static_cast<float>(counts.ascii_letters),
                                       kAsciiLettersPerHigh * high);
  const float ascii_words = std::min(static_cast<float>(counts.ascii_words),
                                     kLatinWordsPerHigh * high);
  float cost = m.cyrillic ? ascii_words * kLatinWordCost : 0.0f;
  // A pair of letters side by side, at least one above 127.
  auto pair = [&](std::uint8_t a, std::uint8_t b, bool a_high, bool b_high) {
    if (m.cyrillic && a_high != b_high) cost += kMixCost;
    if (IsLowerClass(a) && IsUpperClass(b)) cost += kCaseFlipCost;
  };
  for (std::size_t i = 0; i < n; ++i) {
    if (s[i] < 0x80) continue;
    const std::uint8_t c = m.cls[s[i]];
    const std::uint8_t prev = i > 0 ? m.cls[s[i - 1]] : std::uint8_t{kSep};
    const std::uint8_t next = i + 1 < n ? m.cls[s[i + 1]] : std::uint8_t{kSep};
    const int letters_by =
        (IsLetterClass(prev) ? 1 : 0) + (IsLetterClass(next) ? 1 : 0);
    const float sign_by = letters_by == 2   ? kSignInWord
                          : letters_by == 1 ? kSignByLetter
                                            : 0.0f;
    switch (c) {
      case kHighUpper:
      case kHighLower:
      case kHighCaseless:
        if (IsLetterClass(prev)) pair(prev, c, s[i - 1] >= 0x80, true);
        // A following letter above 127 makes its own pair.
        if (IsLetterClass(next) && s[i + 1] < 0x80) {
          pair(c, next, true, false);
        }
        break;
      case kBox:
        // A line repeats its sign (═══); other box drawing beside box
        // drawing, or alone, is a frame's corner or a stray sign.
        cost += letters_by > 0 ? kBoxByLetter
                : (i > 0 && s[i - 1] == s[i]) || (i + 1 < n && s[i + 1] == s[i])
                    ? kBoxInLine
                    : kBoxAlone;
        break;
      case kQuote:
        // An apostrophe sits inside words; other quotation marks do not.
        cost +=
            kQuoteCost +
            (m.apostrophe[s[i]] ? 0.0f : (letters_by == 2 ? sign_by : 0.0f));
        break;
      case kSignCommon:
        if (m.ordinal[s[i]] && i > 0 &&
            ((s[i - 1] >= '0' && s[i - 1] <= '9') || s[i - 1] == 'n' ||
             s[i - 1] == 'N')) {
          cost += kOrdinalCost;
        } else {
          cost += kSignCommonCost + sign_by;
        }
        break;
      case kSignOther:
        cost += kSignOtherCost + sign_by;
        break;
      case kForeign:
        cost += kForeignCost;
        break;
      default:
        cost += kUndefinedCost;
        break;
    }
  }
  float best = 0;
  for (std::size_t l = 0; l < m.letter_cost.size(); ++l) {
    float letters = 0;
    for (std::size_t b = 0x80; b < 256; ++b) {
      if (counts.count[b] != 0) {
        letters += static_cast<float>(counts.count[b]) * m.letter_cost[l][b] +
                   static_cast<float>(counts.alone[b]) * m.alone_cost[l][b];
      }
    }
    for (const LetterRule& r : m.rules[l]) {
      const std::uint32_t* side =
          (r.after ? counts.next.data() : counts.prev.data()) +
          r.byte * kNeighbours;
      for (int k = 0; k < kNeighbours; ++k) {
        if ((r.allowed & (1u << k)) == 0) {
          letters += static_cast<float>(side[k]) * kRuleCost;
        }
      }
    }
    letters += m.rarity[l] + ascii_letters * m.ascii_cost[l];
    if (l == 0 || letters < best) best = letters;
  }
  return -(cost + best) + m.prior;
}

float ScoreDouble(const GuessModel& m, const unsigned char* s, std::size_t n) {
  float cost = 0;
  std::size_t i = 0;
  while (i < n) {
    const unsigned char b = s[i];
    if (b < 0x80) {
      ++i;
      continue;
    }
    if (m.lead[b] && i + 1 < n) {
      const float c =
          m.pair_cost[static_cast<std::size_t>((b - 0x80) * 256 + s[i + 1])];
      if (c >= 0) {
        // Chinese text seldom runs a character into a Latin word.
        cost += c + (i > 0 && IsAsciiLetter(s[i - 1]) ? kHanByLatin : 0.0f) +
                (i + 2 < n && IsAsciiLetter(s[i + 2]) ? kHanByLatin : 0.0f) -
                (s[i + 1] < 0x80 ? AsciiCost(s[i + 1]) : 0.0f);
        i += 2;
        continue;
      }
      if (s[i + 1] == static_cast<unsigned char>(kSampleCut)) {
        i += 2;  // a character its writer cut at the field's end
        continue;
      }
    }
    cost += m.single_cost[b];
    ++i;
  }
  return -cost + m.prior;
}

float Score(const GuessModel& m, const unsigned char* s, std::size_t n,
            const SampleCounts& counts) {
  return m.pair_cost.empty() ? ScoreSingle(m, s, n, counts)
                             : ScoreDouble(m, s, n);
}

struct Utf8Scan {
  std::size_t multi = 0;  // multi-byte sequences
  std::size_t bad = 0;    // bytes that are not UTF-8
};

// Counts the UTF-8 sequences and the bytes that are not UTF-8; with
// stop_at_bad it stops at the first such byte (a declared page then stays,
// whatever follows). ASCII is passed over eight bytes at a time.
Utf8Scan ScanUtf8(const unsigned char* s, std::size_t n,
                  bool stop_at_bad = false) {
  Utf8Scan r;
  std::size_t i = 0;
  while (i < n) {
    if (s[i] < 0x80) {
      std::uint64_t word = 0;
      while (i + 8 <= n && (std::memcpy(&word, s + i, 8),
                            (word & 0x8080808080808080u) == 0)) {
        i += 8;
      }
      while (i < n && s[i] < 0x80) ++i;
      continue;
    }
    char32_t c = 0;
    const int len = NextUtf8(s + i, n - i, &c);
    if (len > 0) {
      ++r.multi;
      i += static_cast<std::size_t>(len);
      continue;
    }
    if (len == 0) break;  // begun at the end of the sample
    std::size_t run = 0;
    while (i + run < n && s[i + run] >= 0x80) ++run;
    if (i + run < n && s[i + run] == static_cast<unsigned char>(kSampleCut) &&
        NextUtf8(s + i, run, &c) == 0) {
      i += run;  // a character its writer cut at the field's end
      continue;
    }
    ++r.bad;
    if (stop_at_bad) break;
    ++i;
  }
  return r;
}

}  // namespace

std::vector<std::pair<CodePage, float>> GuessScores(std::string_view sample) {
  std::vector<std::pair<CodePage, float>> out;
  BuildModels();
  const auto* s = reinterpret_cast<const unsigned char*>(sample.data());
  SampleCounts counts;
  CountSample(s, sample.size(), &counts);
  for (const auto& m : g_codepage.models) {
    out.emplace_back(m->page, Score(*m, s, sample.size(), counts));
  }
  return out;
}

std::optional<CodePage> GuessCodePage(std::string_view sample) {
  const auto* s = reinterpret_cast<const unsigned char*>(sample.data());
  const std::size_t n = sample.size();
  if (std::none_of(s, s + n, [](unsigned char b) { return b >= 0x80; })) {
    return std::nullopt;
  }
  const Utf8Scan u = ScanUtf8(s, n);
  if (u.multi > 0 && (u.bad == 0 || (u.multi >= 8 && u.bad * 20 <= u.multi))) {
    return CodePage{kUtf8};
  }
  const auto scores = GuessScores(sample);
  const auto best = std::max_element(
      scores.begin(), scores.end(),
      [](const auto& a, const auto& b) { return a.second < b.second; });
  return best->first;
}

bool ChooseCodePage(const CodePageEvidence& evidence, CodePageChoice* out) {
  CodePageChoice choice;
  if (evidence.option) {
    const auto page = ParseCodePageName(*evidence.option);
    if (!page) return false;
    choice.page = *page;
    choice.source = CodePageSource::kOption;
    *out = choice;
    return true;
  }
  std::optional<CodePage> declared;
  CodePageSource source = CodePageSource::kDefault;
  if (evidence.cpg) {
    declared = ParseCpg(*evidence.cpg);
    source = CodePageSource::kCpg;
    choice.cpg_unreadable = !declared;
  }
  if (!declared) {
    declared = CodePageFromLdid(evidence.ldid);
    source = CodePageSource::kLanguageDriver;
  }
  if (!declared) {
    declared = CodePageFromDriverName(evidence.driver_name);
    source = CodePageSource::kDriverName;
  }
  if (declared) {
    choice.page = *declared;
    choice.source = source;
    if (KindOf(*declared) == CodePageKind::kSingleByte) {
      const Utf8Scan u = ScanUtf8(
          reinterpret_cast<const unsigned char*>(evidence.sample.data()),
          evidence.sample.size(), true);
      if (u.multi > 0 && u.bad == 0) {
        choice.page = CodePage{kUtf8};
        choice.source = CodePageSource::kGuessed;
        choice.utf8_over_declared = true;
        choice.declared = *declared;
        choice.declared_source = source;
      }
    }
  } else if (const auto guess = GuessCodePage(evidence.sample)) {
    choice.page = *guess;
    choice.source = CodePageSource::kGuessed;
  }
  *out = choice;
  return true;
}

}  // namespace virno
