// table_text.cpp - DisplayText and EngineText, the two crossings between the
// table's bytes and the UTF-8 the screen and the keyboard use.
#include "platform/platform.h"
#include "table/table.h"
#include "util/unicode.h"

namespace virno {

std::string DisplayText(std::string_view table_bytes) {
  if (g_table.display_decoder != nullptr) {
    return g_table.display_decoder(table_bytes);
  }
  return Cp437ToUtf8(table_bytes);
}

bool EngineText(std::string_view utf8, std::string* table_bytes,
                char32_t* unmapped) {
  table_bytes->clear();
  std::size_t i = 0;
  while (i < utf8.size()) {
    char32_t c = 0;
    const int n = DecodeUtf8(utf8, i, &c);
    std::uint8_t byte = 0;
    if (n <= 0) {
      *unmapped = kReplacementChar;
      return false;
    }
    if (!UnicodeToCp437(c, &byte)) {
      *unmapped = c;
      return false;
    }
    table_bytes->push_back(static_cast<char>(byte));
    i += static_cast<std::size_t>(n);
  }
  return true;
}

std::string UnwritableText(char32_t unmapped) {
  std::string text = "'";
  AppendUtf8(ShownChar(unmapped), &text);
  text.append("' cannot be written in code page 437");
  return text;
}

}  // namespace virno
