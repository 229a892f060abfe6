// ndx_test_util.cpp - see ndx_test_util.h.
#include "ndx/ndx_test_util.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>

#include "testdata/testdata.h"

namespace virno::test {

TempDir::TempDir() : path_(testdata::MakeTempDir("virno-test")) {}

TempDir::~TempDir() {
  // An empty path is never passed to RemoveTree.
  if (!path_.empty()) testdata::RemoveTree(path_);
}

std::string WriteIndex(const TempDir& dir, const std::string& name,
                       const testdata::NdxSpec& spec,
                       testdata::NdxLayout* layout) {
  const std::string path = dir.File(name);
  std::string error;
  // On failure the builder's error text is dropped and the empty string is returned, so a caller's
  // NdxOpen of it fails instead.
  if (!testdata::WriteNdx(path, spec, &error, layout)) return "";
  return path;
}

std::vector<Entry> WalkIndex(NDXIndex& ndx, bool forward, ErrorCode* end,
                             std::size_t limit) {
  std::vector<Entry> out;
  Entry e;
  ErrorCode rc = forward ? NdxTop(ndx, &e.key, &e.record)
                         : NdxBottom(ndx, &e.key, &e.record);
  // Only kOk keeps the walk going, and the first other code ends it; if limit is reached first,
  // *end receives kOk.
  while (rc == kOk && out.size() < limit) {
    out.push_back(e);
    rc = forward ? NdxNext(ndx, &e.key, &e.record)
                 : NdxPrev(ndx, &e.key, &e.record);
  }
  *end = rc;
  return out;
}

std::vector<Entry> SortedEntries(const testdata::NdxSpec& spec) {
  std::vector<testdata::NdxEntrySpec> sorted = spec.entries;
  // A stable sort, so entries whose keys compare equal keep their order from spec.entries.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [&](const testdata::NdxEntrySpec& a,
                       const testdata::NdxEntrySpec& b) {
                     return testdata::NdxKeyLess(spec, a, b);
                   });
  std::vector<Entry> out;
  // Numeric keys are always 8 bytes, cut or filled with NUL; character keys are cut or padded with
  // key_pad to key_length, so "K010" at length 6 becomes "K010  " with blank padding.
  const std::size_t length =
      spec.numeric ? 8 : static_cast<std::size_t>(spec.key_length);
  for (const auto& e : sorted) {
    std::string key = e.key.substr(0, length);
    key.resize(length, spec.numeric ? '\0' : spec.key_pad);
    out.push_back(Entry{e.record, key});
  }
  return out;
}

std::string KeyNumberText(const std::string& key) {
  double v = 0;
  // At most 8 bytes are copied into v, which starts at zero, so a shorter key leaves its high
  // bytes zero; %.15g prints 42 as "42" and -250.5 as "-250.5".
  std::memcpy(&v, key.data(), std::min(key.size(), sizeof v));
  char text[40];
  std::snprintf(text, sizeof text, "%.15g", v);
  return text;
}

namespace {

std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> out;
  std::size_t start = 0;
  for (;;) {
    std::size_t tab = line.find('\t', start);
    // When no tab is left, tab - start wraps to a huge count and substr takes the rest; an empty
    // line yields one empty field, so f[0] always exists.
    out.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return out;
    start = tab + 1;
  }
}

}  // namespace

bool ReadOracle(const std::string& path, OracleIndex* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  *out = OracleIndex{};
  std::string line;
  bool entries = false;
  while (std::getline(in, line)) {
    const std::vector<std::string> f = SplitTabs(line);
    // After the "recno" line, each line with a tab is an entry: the record number, then the rest
    // of the line unsplit, so a date entry keeps its second tab; lines without a tab are skipped.
    if (entries) {
      const std::size_t tab = line.find('\t');
      if (tab != std::string::npos) {
        out->entries.emplace_back(std::stoi(line.substr(0, tab)),
                                  line.substr(tab + 1));
      }
      continue;
    }
    if (f[0] == "recno") {
      entries = true;
    } else if (f[0] == "key_expression_raw" && f.size() > 1) {
      // Drops the field's first and last character.
      out->expression_raw = f[1].substr(1, f[1].size() - 2);
    } else if (f[0] == "key_type" && f.size() > 2) {
      out->key_type = std::stoi(f[1]);
      out->date = f[2].find("date") != std::string::npos;
    } else if (f[0] == "key_length" && f.size() > 1) {
      out->key_length = std::stoi(f[1]);
    } else if (f[0] == "unique_byte23" && f.size() > 1) {
      out->unique = std::stoi(f[1]);
    } else if (f[0] == "order_check" && f.size() > 1) {
      out->order_check = f[1];
    } else if (f[0] == "levels" && f.size() > 1) {
      out->levels = std::stoi(f[1]);
    } else if (f[0] == "seek" && f.size() >= 5) {
      out->seeks.push_back(OracleSeek{f[1], f[2],
                                      f[3] == "-" ? 0 : std::stoi(f[3]), f[4]});
    }
  }
  return true;
}

bool OracleKeyBytes(const std::string& printed, std::string* bytes) {
  bytes->clear();
  for (std::size_t i = 0; i < printed.size(); ++i) {
    const auto c = static_cast<unsigned char>(printed[i]);
    // Any byte 0x80 or above makes the whole key unusable.
    if (c >= 0x80) return false;
    // A backslash at the very end is kept as a plain byte.
    if (c != '\\' || i + 1 >= printed.size()) {
      bytes->push_back(static_cast<char>(c));
      continue;
    }
    const char e = printed[++i];
    if (e == 'x' && i + 2 < printed.size() + 1) {
      // Two hex digits after \x give one byte, so "\x41" gives 0x41.
      bytes->push_back(
          static_cast<char>(std::stoi(printed.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      // \t, \n and \r map to control bytes; any other escaped character stands for itself.
      bytes->push_back(e == 't' ? '\t' : e == 'n' ? '\n' : e == 'r' ? '\r' : e);
    }
  }
  return true;
}

}  // namespace virno::test
