// The field editor under arbitrary keys: the first bytes choose a field (its
// kind, template, widths, position and flags) and the settings of the read,
// the rest are keys put into the keyboard; two Esc keys end every read. The
// editor must neither crash nor read or write out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "entry/entry.h"
#include "error/error.h"
#include "platform/platform.h"
#include "screen/screen.h"

namespace {

using namespace virno;

struct Bytes {
  const std::uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  std::uint8_t Next() { return at < size ? data[at++] : 0; }
};

constexpr std::string_view kTemplateChars = "X!#9ALY-/.,( ";

std::string Template(Bytes& in, int length) {
  std::string t;
  for (int i = 0; i < length; ++i) {
    t += kTemplateChars[in.Next() % kTemplateChars.size()];
  }
  return t;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  Bytes in{data, size};
  if (!HeadlessStartForTests("")) {
    return 0;
  }
  ScreenReset();
  ErrorReset();
  EntryReset();
  const std::uint8_t flags = in.Next();
  g_entry.BrowseStyle = flags & 1;
  g_entry.ConfirmDefault = flags & 2;
  g_entry.Overwrite = flags & 4;
  g_entry.ClearOnFirstKeyDefault = flags & 8;
  g_entry.CursorAtEndDefault = flags & 16;
  g_entry.EditWidth = static_cast<std::uint16_t>(in.Next() % 100);
  g_entry.ResumeColumn = in.Next() % 8 == 0 ? in.Next() : 0;
  AddTrapKey(kKeyF2);
  const int row = in.Next() % 26;
  const int col = in.Next() % 81;
  const std::uint8_t width = in.Next();
  const std::uint8_t shown = in.Next();
  std::string text(in.Next() % 64, 'a');
  for (char& c : text) {
    c = static_cast<char>(in.Next());
  }
  Real number = static_cast<std::int8_t>(in.Next()) * 12.34;
  std::uint8_t logical = in.Next();
  std::string dummy = "ab";
  if (flags & 32) {  // a grid row whose last field is cut
    NewTextField(0, 0, dummy, 3, 0, "");
    g_entry.CutFieldNumber = 2;
    g_entry.StartField = 2;
  }
  switch (in.Next() % 4) {
    case 0:
      NewTextField(row, col, text, width, shown,
                   (flags & 64) ? Template(in, width % 40) : std::string());
      break;
    case 1:
      NewNumberField(row, col, number, width % 20, shown % 20,
                     (flags & 64) ? Template(in, width % 12) : std::string());
      break;
    case 2:
      NewDateField(row, col, text);
      break;
    default:
      NewLogicalField(row, col, logical);
      break;
  }
  if (flags & 128) {
    SetReadOnly();
  }
  // Keys: a byte 0xFF types the next byte as a character; other bytes are
  // the keys of their codes.
  while (in.at < in.size) {
    const std::uint8_t b = in.Next();
    if (b == 0xFF) {
      KbdEnqueue(in.Next());
    } else if (KeyWordTable[b] != 0) {
      KbdEnqueue(KeyWordTable[b]);
    }
  }
  KbdEnqueue(KeyWordTable[kKeyEsc]);
  KbdEnqueue(KeyWordTable[kKeyEsc]);
  ReadFields(0);
  return 0;
}
