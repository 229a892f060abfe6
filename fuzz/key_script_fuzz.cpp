// key_script_fuzz.cpp - libFuzzer target for the key-script parser of the
// headless console (ParseKeyScript, the syntax of VIRNO_KEYS).
//
// The input is the script, cut at its first NUL as an environment variable
// would be. Beyond the sanitizers, a script that parses must give steps the
// console can deliver: a key step holds one event, a Snap and a Resize none,
// a group any number, and no key word is 0; a script that does not parse
// says why. Parsing the script again after it is printed back from its
// steps (key names, quoted characters, mouse and resize tokens) must give
// the same steps.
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
       {"unicode", "\"漢字 ř 😀\" Resize:132x43 Click:5,7 [WheelUp WheelDown]"},
       {"faults", "[ Snap ] \"open [[ ]] Sideways"}});
}

// A script that gives the same steps: key names where a name has the word,
// quoted characters otherwise.
std::string PrintBack(const std::vector<KeyStep>& steps) {
  std::string out;
  auto event_text = [](const virno::KeyEvent& e) -> std::string {
    if (e.word == virno::kWordClick) {
      return "Click:" + std::to_string(e.col + 1) + "," +
             std::to_string(e.row + 1);
    }
    if (e.word == virno::kWordWheelUp) return "WheelUp";
    if (e.word == virno::kWordWheelDown) return "WheelDown";
    if (e.ch == 0 || e.word != virno::TypedEvent(e.ch).word) {
      for (const virno::KeyName& k : virno::KeyNames()) {
        if (k.word == e.word) return k.name;
      }
    }
    char32_t c = e.ch != 0 ? e.ch : static_cast<char32_t>(e.word & 0x7F);
    std::string utf8 = virno::Utf8Of(c);
    if (utf8 == "\"" || utf8 == "\\") utf8 = "\\" + utf8;
    return "\"" + utf8 + "\"";
  };
  for (const KeyStep& s : steps) {
    if (s.kind == KeyStep::kSnap) {
      out += "Snap ";
    } else if (s.kind == KeyStep::kResize) {
      out += "Resize:" + std::to_string(s.cols) + "x" + std::to_string(s.rows) +
             " ";
    } else if (s.kind == KeyStep::kGroup) {
      out += "[ ";
      for (const virno::KeyEvent& e : s.events) out += event_text(e) + " ";
      out += "] ";
    } else {
      out += event_text(s.events[0]) + " ";
    }
  }
  return out;
}

bool SameSteps(const std::vector<KeyStep>& a, const std::vector<KeyStep>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].kind != b[i].kind || a[i].events != b[i].events ||
        a[i].cols != b[i].cols || a[i].rows != b[i].rows) {
      return false;
    }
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
    if ((s.kind == KeyStep::kKey && s.events.size() != 1) ||
        ((s.kind == KeyStep::kSnap || s.kind == KeyStep::kResize) &&
         !s.events.empty())) {
      std::abort();
    }
    for (const virno::KeyEvent& e : s.events) {
      if (e.word == 0) std::abort();
    }
  }
  std::vector<KeyStep> again;
  if (!virno::ParseKeyScript(PrintBack(steps), &again, &error) ||
      !SameSteps(steps, again)) {
    std::abort();  // the printed script means other keys
  }
  return 0;
}
