// key_script_fuzz.cpp - libFuzzer target for the key-script parser of the
// headless console (ParseKeyScript, the syntax of VIRNO_KEYS).
//
// The input is the script, cut at its first NUL as an environment variable
// would be. Beyond the sanitizers, a script that parses must give steps the
// console can deliver: a key step holds one key word, a Snap none, a group
// any number, and no key word is 0; a script that does not parse says why.
// Parsing the script again after it is printed back from its steps (key
// names and quoted characters) must give the same steps.
//
// The seed corpus in fuzz/corpus/key_script_fuzz/ is written by this binary:
//   VIRNO_KEY_SCRIPT_SEEDS=fuzz/corpus/key_script_fuzz \
//     build-asan/fuzz/key_script_fuzz -runs=0
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_files.h"
#include "platform/platform_int.h"

namespace {

using virno::KeyStep;

void WriteSeeds(const std::string& dir) {
  virno::fuzz::WriteSeedFiles(
      dir,
      {{"keys", "Down Snap [Down Down Down] C-PgDn S-F3 Esc"},
       {"text", "F9 \"NAME = 'M\xC3\x9CLLER' .AND. \\\"x\\\\\" Enter Snap"},
       {"names", "a-x c-z s-tab F12 A-F10 C-F1 S-F10 Bksp Ins Del Home End"},
       {"faults", "[ Snap ] \"open [[ ]] Sideways"}});
}

// A script that gives the same steps: key names where a name has the word,
// quoted characters otherwise.
std::string PrintBack(const std::vector<KeyStep>& steps) {
  std::string out;
  auto word_text = [](std::uint16_t w) {
    for (const virno::KeyName& k : virno::KeyNames()) {
      if (k.word == w) return k.name;
    }
    std::string cp437(1, static_cast<char>(w & 0xFF));
    std::string utf8 = virno::Cp437ToUtf8(cp437);
    if (utf8 == "\"" || utf8 == "\\") utf8 = "\\" + utf8;
    return "\"" + utf8 + "\"";
  };
  for (const KeyStep& s : steps) {
    if (s.kind == KeyStep::kSnap) {
      out += "Snap ";
    } else if (s.kind == KeyStep::kGroup) {
      out += "[ ";
      for (const std::uint16_t w : s.words) out += word_text(w) + " ";
      out += "] ";
    } else {
      out += word_text(s.words[0]) + " ";
    }
  }
  return out;
}

bool SameSteps(const std::vector<KeyStep>& a, const std::vector<KeyStep>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].words != b[i].words) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (const char* dir = std::getenv("VIRNO_KEY_SCRIPT_SEEDS")) WriteSeeds(dir);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data,
                                      std::size_t size) {
  std::string_view script(reinterpret_cast<const char*>(data), size);
  script = script.substr(0, script.find('\0'));
  std::vector<KeyStep> steps;
  std::string error;
  if (!virno::ParseKeyScript(script, &steps, &error)) {
    if (error.empty()) std::abort();
    return 0;
  }
  for (const KeyStep& s : steps) {
    if ((s.kind == KeyStep::kKey && s.words.size() != 1) ||
        (s.kind == KeyStep::kSnap && !s.words.empty())) {
      std::abort();
    }
    for (const std::uint16_t w : s.words) {
      if (w == 0) std::abort();
    }
  }
  std::vector<KeyStep> again;
  if (!virno::ParseKeyScript(PrintBack(steps), &again, &error) ||
      !SameSteps(steps, again)) {
    std::abort();  // the printed script means other keys
  }
  return 0;
}
