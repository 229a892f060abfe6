// term_keys_fuzz.cpp - libFuzzer target for the decoder that turns what a
// terminal sends into key events (DecodeTerminalKeys).
//
// Input: one byte n, then n % 4 key sequences of a terminal description
// (each: a length byte, then that many bytes after an ESC), then the bytes
// the terminal sent. Beyond the sanitizers, the decoder must keep its
// promises: with nothing more to come it uses every byte; it never emits the
// key word 0; and the bytes mean the same keys whether they arrive at once
// or in pieces cut anywhere (the pieces are cut where the input says), as
// they do from a real terminal.
//
// The seed corpus in fuzz/corpus/term_keys_fuzz/ is written by this binary:
//   VIRNO_TERM_KEYS_SEEDS=fuzz/corpus/term_keys_fuzz \
//     build-asan/fuzz/term_keys_fuzz -runs=0
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_files.h"
#include "platform/platform_int.h"

namespace {

using virno::DecodeTerminalKeys;
using virno::TermKeySeq;

void WriteSeeds(const std::string& dir) {
  virno::fuzz::WriteSeedFiles(
      dir,
      {{"xterm_keys", std::string("\x00\x00", 2) +
                          "\x1BOP\x1B[15;5~\x1B[1;5C\x1B[6;5~\x1B[Zab\x1B" +
                          "x"},
       {"linux_console", std::string(1, '\0') + "\x1B[[A\x1B[[E\x1B[1~\x1B[4~"},
       {"utf8",
        std::string(1, '\0') + "M\xC3\x9Cller \xC3\xA4\xE2\x94\x80\xFF"},
       {"described", std::string("\x01\x03[A~\x05", 5) + "\x1B[A~\x1B[A"},
       {"mouse", std::string(1, '\0') + "\x1B[M !!\x1B[<0;1;2M\x1B[200~x"}});
}

struct Bytes {
  std::string_view in;
  std::size_t at = 0;
  std::uint8_t Next() {
    return at < in.size() ? static_cast<std::uint8_t>(in[at++]) : 0;
  }
};

// Whether a is a prefix of b or b of a: a terminal description never names
// one key's bytes at the start of another's.
bool Overlap(const std::string& a, const std::string& b) {
  const std::size_t n = std::min(a.size(), b.size());
  return a.compare(0, n, b, 0, n) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("VIRNO_TERM_KEYS_SEEDS")) WriteSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  Bytes in{std::string_view(reinterpret_cast<const char*>(data), size)};
  std::vector<TermKeySeq> extra;
  for (int n = in.Next() % 4, k = 0; k < n; ++k) {
    std::string seq = "\x1B";
    for (int len = in.Next() % 8; len > 0; --len) {
      seq.push_back(static_cast<char>(in.Next()));
    }
    bool overlaps = false;
    for (const TermKeySeq& e : extra)
      overlaps = overlaps || Overlap(e.bytes, seq);
    if (!overlaps) {
      extra.push_back({seq, static_cast<std::uint16_t>(0x3B00 + 0x100 * k)});
    }
  }
  const std::string_view sent = in.in.substr(in.at);

  std::vector<virno::KeyEvent> whole;
  if (DecodeTerminalKeys(sent, false, extra, &whole) != sent.size()) {
    std::abort();  // bytes left over with nothing more to come
  }
  for (const virno::KeyEvent& e : whole) {
    if (e.word == 0) std::abort();
    // A typed character is one that shows as itself, never a control.
    if (e.ch != 0 && (virno::ShownChar(e.ch) != e.ch || e.ch < 0x20)) {
      std::abort();
    }
  }

  // The same bytes in pieces: each piece's length comes from the byte that
  // starts it, so the cuts fall anywhere.
  std::vector<virno::KeyEvent> pieces;
  std::string pending;
  std::size_t pos = 0;
  while (pos < sent.size()) {
    const std::size_t len = std::min<std::size_t>(
        static_cast<std::uint8_t>(sent[pos]) % 7 + 1, sent.size() - pos);
    pending.append(sent.substr(pos, len));
    pos += len;
    const std::size_t used = DecodeTerminalKeys(pending, true, extra, &pieces);
    if (used > pending.size()) std::abort();
    pending.erase(0, used);
  }
  if (DecodeTerminalKeys(pending, false, extra, &pieces) != pending.size() ||
      pieces != whole) {
    std::abort();  // the keys depend on how the bytes arrived
  }
  return 0;
}
