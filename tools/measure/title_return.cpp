// Times the way back to the title from outside, over games in a row in one
// session: starts the game, and for each game starts recall (easy) with
// Space, lets the gauge run out unanswered, waits for "PRESS SPACE KEY",
// presses Space and, 60 ms later, releases it; the time from that release to
// the first frame of the title (its cursor underline at 60,97 in the window)
// is one figure. At the end the window is asked to close.
//   br_title_return [--games N] [--mash MS] [--hold MS] -- COMMAND [ARGS...]
//     --games N   games in the session (10)
//     --mash MS   taps Space every MS ms during play (unanswered without it)
//     --hold MS   how long Space is held at the prompt (60)
// Prints "game I return_ms T" a line, then "median_ms" and "max_ms"; with the
// release's CLOCK_MONOTONIC time in ms, to set beside the game's own clock.
// Run it under an X server of its own: xvfb-run -a, or Xvfb -displayfd.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "br_title_return: %s\n", why.c_str());
  std::exit(1);
}

struct Rgb {
  unsigned r, g, b;
  bool operator==(const Rgb&) const = default;
};

class Window_ {
 public:
  Window_(Display* d, Window w) : d_(d), w_(w) {
    XWindowAttributes a{};
    XGetWindowAttributes(d, w, &a);
    scale_ = a.width / 300 > 0 ? a.width / 300 : 1;
  }
  // The window's pixels now; false when it cannot be read.
  bool Grab() {
    if (image_ != nullptr) XDestroyImage(image_);
    image_ = XGetImage(d_, w_, 0, 0, static_cast<unsigned>(300 * scale_),
                       static_cast<unsigned>(150 * scale_), AllPlanes, ZPixmap);
    return image_ != nullptr;
  }
  // A pixel of the game's 300 x 150 image, whatever the window's scale.
  Rgb At(int x, int y) const {
    const unsigned long p = XGetPixel(image_, x * scale_, y * scale_);
    return {static_cast<unsigned>((p >> 16) & 255), static_cast<unsigned>((p >> 8) & 255),
            static_cast<unsigned>(p & 255)};
  }
  int Count(int x0, int y0, int x1, int y1, Rgb c) const {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) n += At(x, y) == c;
    return n;
  }
  ~Window_() {
    if (image_ != nullptr) XDestroyImage(image_);
  }

 private:
  Display* d_;
  Window w_;
  int scale_ = 1;
  XImage* image_ = nullptr;
};

Window FindByName(Display* d, Window at, const char* name) {
  char* got = nullptr;
  if (XFetchName(d, at, &got) != 0 && got != nullptr) {
    const bool match = std::strcmp(got, name) == 0;
    XFree(got);
    if (match) return at;
  }
  Window root, parent, *children = nullptr;
  unsigned n = 0;
  if (XQueryTree(d, at, &root, &parent, &children, &n) == 0) return 0;
  Window found = 0;
  for (unsigned i = 0; i < n && found == 0; ++i) found = FindByName(d, children[i], name);
  if (children != nullptr) XFree(children);
  return found;
}

// Polls until done() or the limit; false on the limit.
bool Until(Window_& w, const std::function<bool(const Window_&)>& done, std::chrono::seconds limit,
           std::chrono::microseconds every = 1ms) {
  const auto end = Clock::now() + limit;
  while (Clock::now() < end) {
    if (w.Grab() && done(w)) return true;
    std::this_thread::sleep_for(every);
  }
  return false;
}

double MonotonicMs(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(t.time_since_epoch()).count();
}

}  // namespace

int main(int argc, char** argv) {
  int games = 10, mash_ms = 0, hold_ms = 60;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (std::strcmp(argv[i], "--games") == 0 && i + 1 < argc) {
      games = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--mash") == 0 && i + 1 < argc) {
      mash_ms = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--hold") == 0 && i + 1 < argc) {
      hold_ms = std::atoi(argv[++i]);
    } else {
      Fail("usage: br_title_return [--games N] [--mash MS] [--hold MS] -- COMMAND [ARGS...]");
    }
  }
  if (i + 1 >= argc || games < 1 || mash_ms < 0 || hold_ms < 0)
    Fail("usage: br_title_return [--games N] [--mash MS] [--hold MS] -- COMMAND [ARGS...]");

  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) Fail("cannot open the display");
  const pid_t pid = fork();
  if (pid == 0) {
    execvp(argv[i + 1], argv + i + 1);
    _exit(127);
  }
  Window w = 0;
  for (int tries = 0; tries < 1000 && w == 0; ++tries) {
    std::this_thread::sleep_for(10ms);
    w = FindByName(d, DefaultRootWindow(d), "Beatrecall");
  }
  if (w == 0) Fail("no window named Beatrecall");
  Window_ window(d, w);
  const Rgb cursor{0, 0, 128}, blue{0, 0, 255}, black{0, 0, 0};
  auto on_title = [&](const Window_& v) { return v.At(60, 97) == cursor; };
  if (!Until(window, on_title, 20s)) Fail("the title did not show");
  XSetInputFocus(d, w, RevertToParent, CurrentTime);
  const KeyCode space = XKeysymToKeycode(d, XK_space);
  auto key = [&](bool down) {
    XTestFakeKeyEvent(d, space, down ? True : False, CurrentTime);
    XFlush(d);
    XSync(d, False);
  };

  std::vector<double> returns;
  for (int game = 1; game <= games; ++game) {
    key(true);
    std::this_thread::sleep_for(60ms);
    key(false);
    // Unanswered, the gauge runs out in the second stage: "GAME OVER" over
    // the play screen with an empty gauge, then the prompt.
    const Rgb gauge{187, 119, 119}, back{187, 187, 187};
    if (!Until(window, [&](const Window_& v) { return v.At(152, 12) == gauge; }, 5s))
      Fail("no play screen");
    auto emptied = [&](const Window_& v) { return v.At(152, 12) != gauge && !(v.At(0, 0) == back); };
    if (mash_ms > 0) {
      const auto end = Clock::now() + 120s;
      while (Clock::now() < end && !(window.Grab() && emptied(window))) {
        key(true);
        key(false);
        std::this_thread::sleep_for(std::chrono::milliseconds(mash_ms));
      }
    }
    if (!Until(window, emptied, 120s, 5ms)) Fail("the gauge did not run out");
    if (!Until(window, [&](const Window_& v) { return v.Count(70, 75, 200, 95, blue) > 0; }, 15s, 5ms))
      Fail("no GAME OVER");
    window.Grab();
    const int black_before = window.Count(80, 120, 200, 135, black);
    if (!Until(window,
               [&](const Window_& v) { return v.Count(80, 120, 200, 135, black) > black_before + 40; },
               5s))
      Fail("no PRESS SPACE KEY");
    std::this_thread::sleep_for(200ms);
    key(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(hold_ms));
    key(false);
    const Clock::time_point released = Clock::now();
    if (!Until(window, on_title, 10s, 200us)) Fail("no title after the game");
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - released).count();
    returns.push_back(ms);
    std::printf("game %d return_ms %.1f released_at %.3f\n", game, ms, MonotonicMs(released));
    std::fflush(stdout);
    std::this_thread::sleep_for(300ms);
  }
  std::vector<double> sorted = returns;
  std::sort(sorted.begin(), sorted.end());
  std::printf("median_ms %.1f\nmax_ms %.1f\n", sorted[sorted.size() / 2], sorted.back());

  // As the close button would.
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  XSendEvent(d, w, False, NoEventMask, &e);
  XFlush(d);
  int status = 0;
  for (int tries = 0; tries < 300; ++tries) {
    if (waitpid(pid, &status, WNOHANG) == pid) return 0;
    std::this_thread::sleep_for(10ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, &status, 0);
  return 0;
}
