// oracle_dbf.h - reads the output of the fixtures' independent DBF reader
// (tests/data/expected/...): header lines "name<TAB>value", field
// lines, then one line per record "recno<TAB>flag<TAB>field1<TAB>...", with
// field bytes as stored, escaped (\\ \t \r \n \xNN) and bytes above 127
// shown as their code page 437 characters in UTF-8.
#ifndef VIRNO_TESTS_DBF_ORACLE_DBF_H_
#define VIRNO_TESTS_DBF_ORACLE_DBF_H_

#include <cstdint>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace virno {

constexpr const char* kFixtures = "tests/data/";

struct OracleField {
  std::string name;
  char type = 0;
  int width = 0;
  int decimals = 0;
  int offset = 0;
};

struct OracleRow {
  std::int32_t recno = 0;
  bool unreadable = false;
  char flag = 0;
  std::vector<std::string> values;  // field bytes as stored
};

struct OracleTable {
  bool loaded = false;
  std::string error;                          // first text it could not read
  std::map<std::string, std::string> header;  // name -> rest of the line
  std::vector<OracleField> fields;
  std::vector<OracleRow> rows;
};

namespace oracle_detail {

inline std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return parts;
    start = tab + 1;
  }
}

// Code points of the code page 437 bytes 0x80..0xFF.
inline std::vector<char32_t> HighHalf() {
  std::u32string s =
      U"ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»"
      U"░▒▓│┤╡╢╖╕╣║╗╝╜╛┐└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀"
      U"αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0";
  return std::vector<char32_t>(s.begin(), s.end());
}

// The stored bytes of one escaped, UTF-8 field text; false on a character
// that is not in code page 437.
inline bool Decode(const std::string& text, std::string* out) {
  static const std::vector<char32_t> high = HighHalf();
  out->clear();
  for (std::size_t i = 0; i < text.size();) {
    auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\' && i + 1 < text.size()) {
      char e = text[i + 1];
      if (e == 'x' && i + 3 < text.size()) {
        *out +=
            static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
        i += 4;
        continue;
      }
      *out += e == 't' ? '\t' : e == 'r' ? '\r' : e == 'n' ? '\n' : e;
      i += 2;
      continue;
    }
    if (c < 0x80) {
      *out += static_cast<char>(c);
      ++i;
      continue;
    }
    int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : 1;
    char32_t cp = c & (0x3F >> extra);
    for (int k = 1; k <= extra && i + static_cast<std::size_t>(k) < text.size();
         ++k) {
      cp = cp << 6 |
           (static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]) &
            0x3F);
    }
    i += static_cast<std::size_t>(extra) + 1;
    std::size_t at = 0;
    while (at < high.size() && high[at] != cp) ++at;
    if (at == high.size()) return false;
    *out += static_cast<char>(0x80 + at);
  }
  return true;
}

}  // namespace oracle_detail

// Reads expected/<relative>.txt of the fixtures.
inline OracleTable ReadOracle(const std::string& relative) {
  using oracle_detail::SplitTabs;
  OracleTable t;
  std::ifstream in(std::string(kFixtures) + "expected/" + relative + ".txt");
  if (!in) {
    t.error = "no oracle output for " + relative;
    return t;
  }
  std::string line;
  bool records = false;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::vector<std::string> p = SplitTabs(line);
    if (!records && p[0] == "recno") {
      records = true;
    } else if (!records && p[0] == "field" && p.size() == 7) {
      t.fields.push_back({p[2], p[3][0], std::stoi(p[4]), std::stoi(p[5]),
                          std::stoi(p[6].substr(7))});  // "offset N"
    } else if (!records) {
      t.header[p[0]] = line.substr(p[0].size() + (p.size() > 1 ? 1 : 0));
    } else {
      OracleRow row;
      row.recno = std::stoi(p[0]);
      row.unreadable = p.size() > 1 && p[1].rfind("!unreadable", 0) == 0;
      if (!row.unreadable) {
        row.flag = p[1].empty() ? 0 : p[1][0];
        for (std::size_t i = 2; i < p.size(); ++i) {
          std::string bytes;
          if (!oracle_detail::Decode(p[i], &bytes) && t.error.empty()) {
            t.error = "cannot decode \"" + p[i] + "\"";
          }
          row.values.push_back(bytes);
        }
      }
      t.rows.push_back(row);
    }
  }
  t.loaded = t.error.empty();
  return t;
}

// The first tab-separated value of a header line.
inline std::string HeaderValue(const OracleTable& t, const std::string& name) {
  auto it = t.header.find(name);
  if (it == t.header.end()) return "";
  return it->second.substr(0, it->second.find('\t'));
}

}  // namespace virno

#endif  // VIRNO_TESTS_DBF_ORACLE_DBF_H_
