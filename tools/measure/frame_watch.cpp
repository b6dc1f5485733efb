// Watches a program's window from outside, for tools/measure/measure.py: starts the
// command, waits for its window, and notes when the window first shows a
// given pixel (the first frame), when each later frame reaches the X server
// (Damage events), the CPU the program takes on its title and in play, and
// its peak memory. Space is pressed once between the two stretches; at the
// end the window is asked to close, as its close button would.
//   br_frame_watch [options] -- COMMAND [ARGS...]
//     --first X,Y=R,G,B  the pixel that marks the first frame (60,97=0,0,128,
//                        the title's cursor underline)
//     --settle S         seconds from the first frame to the title stretch (1)
//     --title S          seconds of the title stretch (10; 0 skips it)
//     --play S           seconds of the play stretch, begun 1 s after Space (10; 0 skips it)
//     --timeout S        a first frame later than this counts as none (20)
//     --periods FILE     also write every frame period of the stretches, in ms
// Prints one "name value" line a figure. Exits 0, or 1 when the program gave
// no first frame or did not end on the close request (it is then killed).
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>
#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point t0, Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(t - t0).count();
}

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "br_frame_watch: %s\n", why.c_str());
  std::exit(2);
}

struct Options {
  int x = 60, y = 97;
  unsigned r = 0, g = 0, b = 128;
  double settle_s = 1, title_s = 10, play_s = 10, timeout_s = 20;
  const char* periods_file = nullptr;
  char** command = nullptr;
};

Options Parse(int argc, char** argv) {
  Options o;
  int i = 1;
  for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
    if (i + 1 >= argc) Fail(std::string(argv[i]) + " needs a value");
    const std::string opt = argv[i];
    const char* v = argv[++i];
    if (opt == "--first") {
      if (std::sscanf(v, "%d,%d=%u,%u,%u", &o.x, &o.y, &o.r, &o.g, &o.b) != 5)
        Fail("--first wants X,Y=R,G,B");
    } else if (opt == "--settle") {
      o.settle_s = std::atof(v);
    } else if (opt == "--title") {
      o.title_s = std::atof(v);
    } else if (opt == "--play") {
      o.play_s = std::atof(v);
    } else if (opt == "--timeout") {
      o.timeout_s = std::atof(v);
    } else if (opt == "--periods") {
      o.periods_file = v;
    } else {
      Fail("unknown option " + opt);
    }
  }
  if (i + 1 >= argc) Fail("usage: br_frame_watch [options] -- COMMAND [ARGS...]");
  o.command = argv + i + 1;
  return o;
}

// CPU time of every thread of the process, in nanoseconds.
double CpuNs(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid) + "/task";
  double total = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream in(dir + "/" + e->d_name + "/schedstat");
      double ns = 0;
      if (in >> ns) total += ns;
    }
    closedir(d);
  }
  return total;
}

std::string StatusField(pid_t pid, const char* name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(name, 0) == 0) {
      const size_t at = line.find_first_of("0123456789");
      return at == std::string::npos ? "?" : line.substr(at, line.find(' ', at) - at);
    }
  return "?";
}

unsigned long Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  return ((pixel & mask) >> shift) * 255 / (mask >> shift);
}

double Percentile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5))];
}

class Watch {
 public:
  Watch(Display* d, int damage_event) : d_(d), damage_event_(damage_event) {}

  // Handles events until the deadline; false if the program is gone.
  bool Until(Clock::time_point deadline) {
    for (;;) {
      while (XPending(d_) > 0) {
        XEvent e;
        XNextEvent(d_, &e);
        Handle(e);
      }
      if (Exited()) return false;
      const auto left = deadline - Clock::now();
      if (left <= Clock::duration::zero()) return true;
      pollfd p{ConnectionNumber(d_), POLLIN, 0};
      const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
      poll(&p, 1, static_cast<int>(std::min<long long>(ms + 1, 50)));
    }
  }

  bool Exited() {
    if (pid_ > 0 && !exited_ && waitpid(pid_, &status_, WNOHANG) == pid_) exited_ = true;
    return exited_;
  }

  void ShowsFirstFrameWith(int x, int y, unsigned long pixel_rgb) {
    x_ = x;
    y_ = y;
    want_ = pixel_rgb;
  }

  Display* d_;
  int damage_event_;
  pid_t pid_ = 0;
  bool exited_ = false;
  int status_ = 0;
  Window window_ = 0;
  Damage damage_ = 0;
  Clock::time_point first_frame_{};
  bool have_first_ = false;
  std::vector<Clock::time_point> frames_;

 private:
  void Handle(const XEvent& e) {
    if (e.type == MapNotify && window_ == 0 && !e.xmap.override_redirect) {
      window_ = e.xmap.window;
      damage_ = XDamageCreate(d_, window_, XDamageReportNonEmpty);
      CheckFirstFrame(Clock::now());  // it may have drawn before the damage was asked for
    } else if (e.type == damage_event_ + XDamageNotify) {
      const Clock::time_point now = Clock::now();
      XDamageSubtract(d_, damage_, None, None);
      frames_.push_back(now);
      if (!have_first_) CheckFirstFrame(now);
    }
  }

  void CheckFirstFrame(Clock::time_point now) {
    XImage* image = XGetImage(d_, window_, x_, y_, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr) return;
    const unsigned long p = XGetPixel(image, 0, 0);
    const unsigned long rgb = Channel(p, image->red_mask) << 16 |
                              Channel(p, image->green_mask) << 8 | Channel(p, image->blue_mask);
    XDestroyImage(image);
    if (rgb == want_) {
      have_first_ = true;
      first_frame_ = now;
    }
  }

  int x_ = 0, y_ = 0;
  unsigned long want_ = 0;
};

struct Stretch {
  double cpu_pct = 0, fps = 0, median_ms = 0, p99_ms = 0, max_ms = 0;
  std::vector<double> periods;
};

Stretch Measure(Watch& w, double seconds, bool& alive) {
  const size_t from = w.frames_.size();
  const double cpu0 = CpuNs(w.pid_);
  const Clock::time_point t0 = Clock::now();
  alive = w.Until(t0 + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)));
  const double wall_ns = Since(t0, Clock::now()) * 1e6;
  Stretch s;
  s.cpu_pct = 100.0 * (CpuNs(w.pid_) - cpu0) / wall_ns;
  std::vector<double> periods;
  for (size_t i = from + 1; i < w.frames_.size(); ++i)
    periods.push_back(Since(w.frames_[i - 1], w.frames_[i]));
  s.fps = static_cast<double>(w.frames_.size() - from) / (wall_ns * 1e-9);
  s.median_ms = Percentile(periods, 0.5);
  s.p99_ms = Percentile(periods, 0.99);
  s.max_ms = periods.empty() ? 0 : *std::max_element(periods.begin(), periods.end());
  s.periods = std::move(periods);
  return s;
}

void Print(const char* stretch, const Stretch& s, std::FILE* periods) {
  if (periods != nullptr)
    for (double p : s.periods) std::fprintf(periods, "%s %.3f\n", stretch, p);
  std::printf("%s_cpu_pct %.2f\n%s_fps %.2f\n%s_median_ms %.3f\n%s_p99_ms %.3f\n%s_max_ms %.3f\n",
              stretch, s.cpu_pct, stretch, s.fps, stretch, s.median_ms, stretch, s.p99_ms, stretch,
              s.max_ms);
}

void PressSpace(Watch& w) {
  XSetInputFocus(w.d_, w.window_, RevertToParent, CurrentTime);
  const KeyCode space = XKeysymToKeycode(w.d_, XK_space);
  XTestFakeKeyEvent(w.d_, space, True, CurrentTime);
  XFlush(w.d_);
  w.Until(Clock::now() + std::chrono::milliseconds(80));
  XTestFakeKeyEvent(w.d_, space, False, CurrentTime);
  XFlush(w.d_);
}

void AskToClose(Watch& w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w.window_;
  e.xclient.message_type = XInternAtom(w.d_, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(w.d_, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(w.d_, w.window_, False, NoEventMask, &e);
  XFlush(w.d_);
}

}  // namespace

int main(int argc, char** argv) {
  const Options o = Parse(argc, argv);
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) Fail("cannot open the display");
  int damage_event = 0, damage_error = 0, xtest[4];
  if (!XDamageQueryExtension(d, &damage_event, &damage_error)) Fail("no Damage extension");
  if (!XTestQueryExtension(d, &xtest[0], &xtest[1], &xtest[2], &xtest[3])) Fail("no XTEST extension");
  XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
  XSync(d, False);

  std::FILE* periods = o.periods_file != nullptr ? std::fopen(o.periods_file, "w") : nullptr;
  if (o.periods_file != nullptr && periods == nullptr) Fail(std::string("cannot write ") + o.periods_file);
  Watch w(d, damage_event);
  w.ShowsFirstFrameWith(o.x, o.y, o.r << 16 | o.g << 8 | o.b);
  const Clock::time_point start = Clock::now();
  w.pid_ = fork();
  if (w.pid_ < 0) Fail("fork failed");
  if (w.pid_ == 0) {
    close(ConnectionNumber(d));
    execvp(o.command[0], o.command);
    std::perror(o.command[0]);
    _exit(127);
  }

  const auto seconds = [](double s) {
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s));
  };
  const Clock::time_point give_up = start + seconds(o.timeout_s);
  bool alive = true;
  while (alive && !w.have_first_ && Clock::now() < give_up)
    alive = w.Until(std::min(give_up, Clock::now() + std::chrono::milliseconds(10)));
  int result = 0;
  if (!w.have_first_) {
    std::printf("first_frame_ms none\n");
    result = 1;
  } else {
    std::printf("first_frame_ms %.1f\n", Since(start, w.first_frame_));
    alive = w.Until(w.first_frame_ + seconds(o.settle_s));
    if (alive && o.title_s > 0) Print("title", Measure(w, o.title_s, alive), periods);
    if (alive && o.play_s > 0) {
      PressSpace(w);
      alive = w.Until(Clock::now() + std::chrono::seconds(1));
      if (alive) Print("play", Measure(w, o.play_s, alive), periods);
    }
  }
  if (!w.Exited()) {
    std::printf("peak_rss_kb %s\nthreads %s\n", StatusField(w.pid_, "VmHWM:").c_str(),
                StatusField(w.pid_, "Threads:").c_str());
    if (w.window_ != 0) AskToClose(w);
    const Clock::time_point close_at = Clock::now();
    w.Until(close_at + std::chrono::seconds(5));
    if (w.Exited()) {
      std::printf("close_ms %.1f\n", Since(close_at, Clock::now()));
    } else {
      kill(w.pid_, SIGKILL);
      waitpid(w.pid_, &w.status_, 0);
      std::printf("close_ms none\n");
      result = 1;
    }
  }
  std::printf("exit %d\n", WIFEXITED(w.status_) ? WEXITSTATUS(w.status_) : 128 + WTERMSIG(w.status_));
  if (periods != nullptr) std::fclose(periods);
  XCloseDisplay(d);
  return result;
}
