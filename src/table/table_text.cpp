// table_text.cpp - DisplayText, EngineText, UnwritableText and
// TypedCharsBefore: the crossings between the table's bytes and the UTF-8
// the screen and the keyboard use, in the code page of the current table.
#include <algorithm>

#include "table/table.h"
#include "util/unicode.h"

namespace virno {

namespace {

// The code page of the current table's text; 437 without one.
CodePage TextPage() {
  const WorkArea* wa = CurrentWorkArea();
  return wa != nullptr && wa->table ? wa->table->code_page : CodePage{kCp437};
}

}  // namespace

std::string DisplayText(std::string_view table_bytes) {
  if (g_table.display_decoder != nullptr) {
    return g_table.display_decoder(table_bytes);
  }
  return DecodeShownString(TextPage(), table_bytes, kDecodeKeepPadding);
}

bool EngineText(std::string_view utf8, std::string* table_bytes,
                char32_t* unmapped) {
  const EncodeResult r = EncodeTyped(TextPage(), utf8, table_bytes);
  if (!r.ok) *unmapped = r.bad;
  return r.ok;
}

std::string UnwritableText(char32_t unmapped) {
  EncodeResult r;
  r.ok = false;
  r.bad = unmapped;
  return CannotWriteMessage(TextPage(), r);
}

int TypedCharsBefore(std::string_view typed, std::size_t position) {
  const CodePage page = TextPage();
  int chars = 0;
  std::size_t bytes = 0;
  std::size_t i = 0;
  std::string encoded;
  while (i < typed.size()) {
    char32_t ch = 0;
    const int n = DecodeUtf8(typed, i, &ch);
    const std::size_t step = n > 0 ? static_cast<std::size_t>(n) : 1;
    // Each character on its own: its bytes in the page (one for a character
    // the page cannot hold, which never reaches the compiler anyway).
    (void)EncodeTyped(page, typed.substr(i, step), &encoded);
    bytes += std::max<std::size_t>(encoded.size(), 1);
    if (bytes > position) break;
    ++chars;
    i += step;
  }
  return chars;
}

}  // namespace virno
