// A small X client for the keyboard tests: it reads the X server's keymap
// back, and presses keys through XTEST as a keyboard would.
//   br_key_probe find KEYSYM...   print "KEYSYM KEYCODE" for each, the first
//                                 keycode that types it unshifted in the
//                                 layout in use, or "KEYSYM none"
//   br_key_probe tap KEYCODE      press and release the key
#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "br_key_probe: %s\n", what);
  return 1;
}

// Through XKB, in the keyboard's current group: what SDL reads too.
int Find(Display* d, int count, char** names) {
  XkbStateRec state{};
  XkbGetState(d, XkbUseCoreKbd, &state);
  int min = 0, max = 0;
  XDisplayKeycodes(d, &min, &max);
  for (int i = 0; i < count; ++i) {
    const KeySym wanted = XStringToKeysym(names[i]);
    if (wanted == NoSymbol) return Fail("unknown keysym");
    int found = -1;
    for (int code = min; code <= max && found < 0; ++code)
      if (XkbKeycodeToKeysym(d, static_cast<KeyCode>(code), state.group, 0) == wanted) found = code;
    if (found < 0) {
      std::printf("%s none\n", names[i]);
    } else {
      std::printf("%s %d\n", names[i], found);
    }
  }
  return 0;
}

int Tap(Display* d, const char* keycode) {
  const long code = std::strtol(keycode, nullptr, 10);
  if (code < 8 || code > 255) return Fail("bad keycode");
  const auto key = static_cast<unsigned>(code);
  if (XTestFakeKeyEvent(d, key, True, CurrentTime) == 0 ||
      XTestFakeKeyEvent(d, key, False, CurrentTime) == 0)
    return Fail("XTEST refused the key");
  XSync(d, False);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Fail("usage: find KEYSYM... | tap KEYCODE");
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return Fail("cannot open the display");
  int status;
  if (std::strcmp(argv[1], "find") == 0) {
    status = Find(d, argc - 2, argv + 2);
  } else if (std::strcmp(argv[1], "tap") == 0) {
    status = Tap(d, argv[2]);
  } else {
    status = Fail("unknown command");
  }
  XCloseDisplay(d);
  return status;
}
