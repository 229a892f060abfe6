// codepage_fuzz.cpp - libFuzzer target for the code-page readers: the input
// is read as a .cpg file, a --codepage name, a dBASE 7 driver name and a
// sample of table text (for the guess and the whole choice), and it is shown
// in a page its first byte picks, typed back, and upper- and lower-cased.
// Any outcome but a crash, an out-of-bounds access or a hang is fine, yet
// what is shown must keep its promises: valid UTF-8 with no control in it,
// never more than the buffer holds, one shown character for every byte or
// sequence of the text, and case changes that keep the length.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "util/codepage.h"

namespace {

using namespace virno;

void Check(bool ok) {
  if (!ok) std::abort();
}

// The text is UTF-8 and holds nothing a terminal would take as control.
void CheckShown(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size()) {
    const auto b = static_cast<unsigned char>(s[i]);
    char32_t c = b;
    std::size_t len = 1;
    if (b >= 0xF0) {
      len = 4;
      c = b & 0x07;
    } else if (b >= 0xE0) {
      len = 3;
      c = b & 0x0F;
    } else if (b >= 0xC0) {
      len = 2;
      c = b & 0x1F;
    } else {
      Check(b < 0x80);
    }
    Check(i + len <= s.size());
    for (std::size_t k = 1; k < len; ++k) {
      const auto t = static_cast<unsigned char>(s[i + k]);
      Check((t & 0xC0) == 0x80);
      c = (c << 6) | (t & 0x3F);
    }
    Check(!(c < 0x20 || (c >= 0x7F && c <= 0x9F) ||
            (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) ||
            c == 0x200E || c == 0x200F || c == 0x061C));
    i += len;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ParseCodePageName(text);
  CodePageFromDriverName(text);
  const auto from_cpg = ParseCpg(text.substr(0, 48));
  GuessCodePage(text);
  CodePageChoice choice;
  ChooseCodePage({.cpg = text.substr(0, 16),
                  .ldid = size > 0 ? data[0] : std::uint8_t{0},
                  .sample = text},
                 &choice);

  const CodePage page =
      size > 0 && data[0] == 0xFF && from_cpg
          ? *from_cpg
          : CodePage{static_cast<std::uint16_t>(
                size > 0 ? data[0] % kKnownCodePageCount : 0)};
  const std::string_view body = size > 2 ? text.substr(2) : std::string_view();

  // Shown whole, into a buffer of any size.
  const std::size_t capacity = size > 1 ? data[1] % 64 : 0;
  std::string buf(capacity + 8, '#');
  const DecodeResult r =
      DecodeShown(page, body, kDecodeKeepPadding, buf.data(), capacity);
  Check(r.written <= capacity && r.consumed <= body.size());
  Check(buf.substr(capacity) == std::string(8, '#'));
  CheckShown(std::string_view(buf.data(), r.written));
  const std::string shown = DecodeShownString(page, body, kDecodeKeepPadding);
  CheckShown(shown);

  // One character for each byte or sequence, none of zero bytes.
  std::size_t chars = 0;
  for (std::string_view rest = body; !rest.empty(); ++chars) {
    const DecodedChar c = DecodeShownChar(page, rest);
    Check(c.bytes >= 1 && c.bytes <= rest.size());
    rest.remove_prefix(c.bytes);
  }
  std::string all(body.size() * 4, '\0');
  const DecodeResult whole =
      DecodeShown(page, body, kDecodeKeepPadding, all.data(), all.size());
  Check(whole.chars == chars && whole.consumed == body.size());
  Check(std::string_view(all.data(), whole.written) == shown);

  // Typed back, and the case of the bytes changed in place.
  std::string typed;
  const EncodeResult e = EncodeTyped(page, shown, &typed);
  if (!e.ok) CannotWriteMessage(page, e);
  std::string upper(body);
  UpperInPlace(page, upper.data(), upper.size());
  std::string lower(body);
  LowerInPlace(page, lower.data(), lower.size());
  Check(upper.size() == body.size() && lower.size() == body.size());
  FirstCharFlags(page, body);
  return 0;
}
