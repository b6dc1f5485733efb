// Any text as a replay script: it is either refused with one line naming the
// place, or taken, and what was taken writes out and parses back the same.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/replay/script.h"

namespace {

// The abort is what makes a failed check count: libFuzzer takes it as a crash and keeps the input.
// The detail is printed by its length, since a string_view need not end in a null.
[[noreturn]] void Fail(const char* what, std::string_view detail) {
  std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
  std::abort();
}

const char* KeyName(br::Key k) {
  switch (k) {
    case br::Key::Space: return "space";
    case br::Key::F: return "f";
    case br::Key::J: return "j";
  }
  // Reached only when the parser stored a value outside the three keys, which the switch lets fall
  // through.
  Fail("key out of range", std::to_string(static_cast<int>(k)));
}

std::string Write(const br::Script& s) {
  std::string text = "tick " + std::to_string(s.tick) + "\n";
  char number[40];
  for (double r : s.randoms) {
    // Seventeen significant digits bring any finite double back exactly, so SameScript can compare
    // randoms with plain inequality; 0.1 goes out as 0.10000000000000001.
    std::snprintf(number, sizeof number, "%.17g", r);
    text += std::string("rand ") + number + "\n";
  }
  // Keys follow all the rand lines, wherever they stood in the input. Script holds the two as
  // separate lists, so only the order within each list has to survive.
  for (const br::KeyChange& k : s.keys)
    text += std::string(k.down ? "down " : "up ") + std::to_string(k.ms) + " " + KeyName(k.key) + "\n";
  text += "close " + std::to_string(s.close_ms) + "\n";
  return text;
}

bool SameScript(const br::Script& a, const br::Script& b) {
  if (a.tick != b.tick || a.close_ms != b.close_ms || a.randoms != b.randoms ||
      a.keys.size() != b.keys.size())
    return false;
  for (size_t i = 0; i < a.keys.size(); ++i)
    if (a.keys[i].ms != b.keys[i].ms || a.keys[i].key != b.keys[i].key ||
        a.keys[i].down != b.keys[i].down)
      return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  br::Script script;
  std::string error;
  if (!br::ParseScript(text, "fuzz", script, error)) {
    if (error.rfind("fuzz:", 0) != 0) Fail("error does not name the script", error);
    // Read as unsigned so that bytes from 0x80 up pass; as a signed char they would be negative
    // and fail the test below 0x20.
    for (unsigned char c : error)
      if (c < 0x20 || c == 0x7f) Fail("error is not one printable line", error);
    // Tokens are shown cut short, so a huge line makes a short message.
    if (error.size() > 200) Fail("error is too long", error);
    return 0;
  }
  if (!error.empty()) Fail("success with an error", error);
  for (double r : script.randoms)
    if (!(r >= 0.0 && r < 1.0)) Fail("rand value outside [0, 1) taken", std::to_string(r));

  const std::string written = Write(script);
  br::Script again;
  if (!br::ParseScript(written, "written", again, error)) Fail("written script refused", error);
  if (!SameScript(script, again)) Fail("written script parses differently", written);
  return 0;
}
