// A small X client for the window tests: it does to the game's window what a
// window manager or a screenshot tool would, from outside the game.
//   br_window_probe close WINDOW          ask the window to close (WM_DELETE_WINDOW)
//   br_window_probe pixels WINDOW X,Y...  print "R G B" of each point, one a line
//   br_window_probe cover WINDOW          lay a black window over it, then take it away
//   br_window_probe image WINDOW          the whole window as a binary PPM on stdout
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

int Fail(const char* what) {
  std::fprintf(stderr, "br_window_probe: %s\n", what);
  return 1;
}

// A WM_PROTOCOLS message with the WM_DELETE_WINDOW atom as its first datum only asks: the window's
// owner decides, so a return of 0 means the request was sent, not that the window has closed.
int Close(Display* d, Window w) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = w;
  e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
  // Xlib takes format 32 data as an array of long, even where a long has 64 bits.
  e.xclient.format = 32;
  e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  // With an empty event mask the server sends the event to the client that created the window,
  // whatever events that client selected.
  if (XSendEvent(d, w, False, NoEventMask, &e) == 0) return Fail("XSendEvent failed");
  XSync(d, False);
  return 0;
}

// Scales one colour channel to 0..255 whatever its width in the visual. With mask 0xf800 the shift
// is 11 and max is 31, so a channel value of 16 gives 16 * 255 / 31 = 131. A zero mask must return
// first, as the loop below looks for a set bit.
unsigned Channel(unsigned long pixel, unsigned long mask) {
  if (mask == 0) return 0;
  int shift = 0;
  while (((mask >> shift) & 1) == 0) ++shift;
  const unsigned long max = mask >> shift;
  return static_cast<unsigned>(((pixel & mask) >> shift) * 255 / max);
}

// Every point is read from one capture, so all show the same moment. Lines are printed as the
// points are parsed: a bad point ends the run with 1 after the earlier ones are already out.
int Pixels(Display* d, Window w, int count, char** points) {
  XWindowAttributes a;
  if (XGetWindowAttributes(d, w, &a) == 0) return Fail("no such window");
  XImage* image = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width),
                            static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (image == nullptr) return Fail("XGetImage failed");
  for (int i = 0; i < count; ++i) {
    int x = 0, y = 0;
    if (std::sscanf(points[i], "%d,%d", &x, &y) != 2 || x < 0 || y < 0 || x >= a.width ||
        y >= a.height) {
      XDestroyImage(image);
      return Fail("bad point");
    }
    const unsigned long p = XGetPixel(image, x, y);
    std::printf("%u %u %u\n", Channel(p, image->red_mask), Channel(p, image->green_mask),
                Channel(p, image->blue_mask));
  }
  XDestroyImage(image);
  return 0;
}

int WholeImage(Display* d, Window w) {
  XWindowAttributes a;
  if (XGetWindowAttributes(d, w, &a) == 0) return Fail("no such window");
  XImage* image = XGetImage(d, w, 0, 0, static_cast<unsigned>(a.width),
                            static_cast<unsigned>(a.height), AllPlanes, ZPixmap);
  if (image == nullptr) return Fail("XGetImage failed");
  // Three bytes a pixel follow the header, row by row from the top without padding: 135000 bytes
  // for a 300 x 150 window.
  std::printf("P6\n%d %d\n255\n", a.width, a.height);
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      const unsigned long p = XGetPixel(image, x, y);
      std::putchar(static_cast<int>(Channel(p, image->red_mask)));
      std::putchar(static_cast<int>(Channel(p, image->green_mask)));
      std::putchar(static_cast<int>(Channel(p, image->blue_mask)));
    }
  XDestroyImage(image);
  return 0;
}

int Cover(Display* d, Window w) {
  XWindowAttributes a;
  if (XGetWindowAttributes(d, w, &a) == 0) return Fail("no such window");
  int x = 0, y = 0;
  Window child;
  // The attributes give a position relative to the parent, which may be a window manager's frame;
  // the cover is a child of the root and needs root coordinates.
  XTranslateCoordinates(d, w, a.root, 0, 0, &x, &y, &child);
  XSetWindowAttributes s{};
  // Keeps a window manager from framing or moving the cover, so it lies exactly over the window.
  s.override_redirect = True;
  s.background_pixel = BlackPixel(d, DefaultScreen(d));
  Window cover = XCreateWindow(d, a.root, x, y, static_cast<unsigned>(a.width),
                               static_cast<unsigned>(a.height), 0, CopyFromParent, InputOutput,
                               CopyFromParent, CWOverrideRedirect | CWBackPixel, &s);
  XMapRaised(d, cover);
  // Waits until the server has handled the mapping before the destroy request is sent.
  XSync(d, False);
  XDestroyWindow(d, cover);
  XSync(d, False);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Fail("usage: close|destroy|pixels|cover|image WINDOW [X,Y...]");
  Display* d = XOpenDisplay(nullptr);
  if (d == nullptr) return Fail("cannot open the display");
  const Window w = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
  int status;
  if (std::strcmp(argv[1], "close") == 0) {
    status = Close(d, w);
  } else if (std::strcmp(argv[1], "destroy") == 0) {
    // As a hostile or buggy client would: the window goes without a close.
    XDestroyWindow(d, w);
    XSync(d, False);
    status = 0;
  } else if (std::strcmp(argv[1], "pixels") == 0) {
    status = Pixels(d, w, argc - 3, argv + 3);
  } else if (std::strcmp(argv[1], "cover") == 0) {
    status = Cover(d, w);
  } else if (std::strcmp(argv[1], "image") == 0) {
    status = WholeImage(d, w);
  } else {
    status = Fail("unknown command");
  }
  XCloseDisplay(d);
  return status;
}
