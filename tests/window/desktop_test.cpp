// The desktop window on a real X server (an Xvfb of the test's own), looked at
// from outside with the usual X tools.
#include <cairo.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include "app/desktop/desktop_platform.h"
#include "app/desktop/window_icon.h"
#include "game/random.h"
#include "render/image.h"
#include "sound/midi_output.h"
#include "window/xvfb_server.h"

namespace br {

void PrintTo(const Rgb& c, std::ostream* os) {
  *os << "RGB(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ")";
}

namespace {

using test::XvfbServer;

struct Output {
  int status;
  std::string text;
};

Output RunCommand(const std::string& command) {
  Output out{-1, {}};
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.text.append(buffer, n);
  out.status = pclose(pipe);
  return out;
}

bool Contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

void Paint(Image& image, Rgb c) {
  for (uint32_t& p : image.pixels) p = uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
  ++image.version;
}

void PaintAt(Image& image, int x, int y, Rgb c) {
  image.pixels[static_cast<size_t>(y * Image::kWidth + x)] =
      uint32_t{c.r} << 16 | uint32_t{c.g} << 8 | c.b;
  ++image.version;
}

// SDL talks to the session bus (to hold off the screen saver): the tests keep
// off the user's one, and off libdbus's autolaunch when there is none.
void KeepOffTheSessionBus() {
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/br-test-session-bus", 1);
}

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!XvfbServer::Installed())
      GTEST_SKIP() << "Xvfb is not installed: the window tests need an X server of their own";
    server_ = std::make_unique<XvfbServer>();
    ASSERT_FALSE(server_->Display().empty()) << server_->Error();
    setenv("DISPLAY", server_->Display().c_str(), 1);
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
    KeepOffTheSessionBus();
    ASSERT_NO_FATAL_FAILURE(OpenWindow());
  }

  // A window of its own for the platform, on the test's X server.
  void OpenWindow(DesktopSettings settings = {}) {
    platform_.reset();
    platform_ = std::make_unique<DesktopPlatform>(std::make_unique<SilentMidiOutput>(), settings);
    Output found = RunCommand("xdotool search --name '^Beatrecall$'");
    ASSERT_EQ(found.status, 0) << found.text;
    window_ = found.text.substr(0, found.text.find('\n'));
    ASSERT_FALSE(window_.empty());
  }

  void TearDown() override {
    platform_.reset();  // before its X server goes away
    server_.reset();
  }

  // A fresh X server with a screen of this size, and a window on it.
  void UseScreen(const std::string& screen, DesktopSettings settings) {
    platform_.reset();
    server_ = std::make_unique<XvfbServer>(screen);
    ASSERT_FALSE(server_->Display().empty()) << server_->Error();
    setenv("DISPLAY", server_->Display().c_str(), 1);
    ASSERT_NO_FATAL_FAILURE(OpenWindow(settings));
  }

  // The whole window as the X server holds it, row after row.
  std::vector<Rgb> WindowImage(int* width, int* height) {
    Output out = X(BR_WINDOW_PROBE " image");
    EXPECT_EQ(out.status, 0) << out.text.substr(0, 200);
    std::istringstream in(out.text);
    std::string magic;
    int max = 0;
    in >> magic >> *width >> *height >> max;
    in.get();
    std::vector<Rgb> pixels;
    char rgb[3];
    while (in.read(rgb, 3))
      pixels.push_back({static_cast<uint8_t>(rgb[0]), static_cast<uint8_t>(rgb[1]),
                        static_cast<uint8_t>(rgb[2])});
    EXPECT_EQ(magic, "P6");
    EXPECT_EQ(pixels.size(), static_cast<size_t>(*width) * static_cast<size_t>(*height));
    return pixels;
  }

  Output X(const std::string& command) { return RunCommand(command + " " + window_); }

  Output Xdotool(const std::string& command, const std::string& args) {
    return RunCommand("xdotool " + command + " --window " + window_ + " " + args);
  }

  // The window's pixels as the X server holds them.
  std::vector<Rgb> WindowPixels(const std::vector<std::pair<int, int>>& points) {
    std::string command = std::string(BR_WINDOW_PROBE) + " pixels " + window_;
    for (auto [x, y] : points) command += " " + std::to_string(x) + "," + std::to_string(y);
    Output out = RunCommand(command);
    EXPECT_EQ(out.status, 0) << out.text;
    std::vector<Rgb> pixels;
    std::istringstream lines(out.text);
    unsigned r, g, b;
    while (lines >> r >> g >> b)
      pixels.push_back({static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b)});
    return pixels;
  }

  Rgb WindowPixel(int x, int y) {
    std::vector<Rgb> p = WindowPixels({{x, y}});
    return p.empty() ? Rgb{1, 2, 3} : p[0];
  }

  std::unique_ptr<XvfbServer> server_;
  std::unique_ptr<DesktopPlatform> platform_;
  std::string window_;
};

TEST_F(WindowTest, HasCaptionFixedClientAreaAndIcon) {
  Output info = X("xwininfo -id");
  ASSERT_EQ(info.status, 0) << info.text;
  EXPECT_TRUE(Contains(info.text, "Width: 300\n")) << info.text;
  EXPECT_TRUE(Contains(info.text, "Height: 150\n")) << info.text;
  EXPECT_TRUE(Contains(info.text, "Map State: IsViewable")) << info.text;

  Output props = X("xprop WM_NAME _NET_WM_NAME WM_NORMAL_HINTS _MOTIF_WM_HINTS _NET_WM_ICON -id");
  ASSERT_EQ(props.status, 0) << props.text;
  EXPECT_TRUE(Contains(props.text, "WM_NAME(STRING) = \"Beatrecall\"")) << props.text;
  EXPECT_TRUE(Contains(props.text, "_NET_WM_NAME(UTF8_STRING) = \"Beatrecall\"")) << props.text;
  // Not resizable: the window manager is told the smallest and largest size are the same.
  EXPECT_TRUE(Contains(props.text, "program specified minimum size: 300 by 150")) << props.text;
  EXPECT_TRUE(Contains(props.text, "program specified maximum size: 300 by 150")) << props.text;
  // Move and close only; border, title and menu but no minimize or maximize buttons.
  EXPECT_TRUE(Contains(props.text, "_MOTIF_WM_HINTS(_MOTIF_WM_HINTS) = 0x3, 0x24, 0x1a")) << props.text;
  EXPECT_TRUE(Contains(props.text, "Icon (32 x 32)")) << props.text;

  // Before anything is attached the window shows the back colour.
  platform_->PumpEvents(0);
  EXPECT_EQ(WindowPixels({{0, 0}, {299, 149}, {150, 75}}), std::vector<Rgb>(3, Rgb{187, 187, 187}));
}

TEST_F(WindowTest, ImageShownNowReachesTheWindow) {
  Image image;
  Paint(image, {10, 20, 30});
  const std::vector<std::pair<int, int>> points = {{0, 0}, {299, 0}, {0, 149}, {299, 149}, {150, 75}};
  const std::vector<Rgb> colours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {1, 2, 3}};
  for (size_t i = 0; i < points.size(); ++i)
    PaintAt(image, points[i].first, points[i].second, colours[i]);
  platform_->ShowNow(image);  // no pump: ShowNow alone puts it on screen
  EXPECT_EQ(WindowPixels(points), colours);
  EXPECT_EQ(WindowPixel(1, 1), (Rgb{10, 20, 30}));
}

TEST_F(WindowTest, PresentOfTheAttachedImageLeavesTheDisplayToTheNextPump) {
  Image image;
  Paint(image, {40, 50, 60});
  platform_->AttachImage(image);
  platform_->PumpEvents(0);
  Paint(image, {70, 80, 90});
  ++image.presents;  // as a canvas presents: no round trip to the display inside the frame
  EXPECT_EQ(WindowPixel(100, 100), (Rgb{40, 50, 60}));
  platform_->PumpEvents(0);
  EXPECT_EQ(WindowPixel(100, 100), (Rgb{70, 80, 90}));
}

TEST_F(WindowTest, ChangedImageIsShownByTheNextPump) {
  Image image;
  Paint(image, {40, 50, 60});
  platform_->AttachImage(image);
  platform_->PumpEvents(0);
  EXPECT_EQ(WindowPixel(100, 100), (Rgb{40, 50, 60})) << "an attached image is shown by the next pump";

  PaintAt(image, 100, 100, {200, 100, 0});  // drawn, not presented
  EXPECT_EQ(WindowPixel(100, 100), (Rgb{40, 50, 60}));
  platform_->PumpEvents(0);
  EXPECT_EQ(WindowPixel(100, 100), (Rgb{200, 100, 0}));
}

TEST_F(WindowTest, ExposedWindowRepaintsFromTheImage) {
  Image image;
  Paint(image, {128, 0, 128});
  platform_->AttachImage(image);
  platform_->PumpEvents(0);
  ASSERT_EQ(WindowPixel(20, 20), (Rgb{128, 0, 128}));

  Output cover = X(BR_WINDOW_PROBE " cover");
  ASSERT_EQ(cover.status, 0) << cover.text;
  // The X server keeps no copy of a covered window: what the cover left stays
  // until the game repaints, which shows the test can tell the two apart.
  ASSERT_EQ(WindowPixel(20, 20), (Rgb{0, 0, 0}));
  for (int i = 0; i < 3; ++i) platform_->PumpEvents(0);  // the image's version is unchanged
  EXPECT_EQ(WindowPixel(20, 20), (Rgb{128, 0, 128}));
}

TEST(FitScaleTest, LargestScaleWhoseWindowFitsInHalfTheUsableArea) {
  struct Case {
    int width, height, scale;
  };
  const Case cases[] = {
      {640, 480, 1},    {600, 300, 1},    {1199, 2000, 1},   {1200, 600, 2},   {1200, 599, 1},
      {1366, 768, 2},   {1920, 1080, 3},  {1920, 1200, 3},   {2560, 1440, 4},  {2560, 1600, 4},
      {3840, 2160, 6},  {5120, 2880, 8},  {7680, 4320, 8},   {0, 0, 1},        {-1, 480, 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitScale(c.width, c.height), c.scale) << c.width << " x " << c.height;
}

// A screen large enough for the scaled windows: X can only read back a window
// that lies wholly on the screen.
constexpr const char* kLargeScreen = "2560x1440x24";

TEST_F(WindowTest, ScaledWindowHasAFixedClientAreaScaleTimesAsLarge) {
  struct Case {
    int asked;
    int scale;  // the scale the window must get
  };
  // auto on a 2560 x 1440 screen: 4 x 300 = 1200 <= 1280, 4 x 150 = 600 <= 720.
  for (Case c : {Case{2, 2}, Case{kMaxScale, kMaxScale}, Case{kAutoScale, 4}}) {
    SCOPED_TRACE("asked for " + std::to_string(c.asked));
    ASSERT_NO_FATAL_FAILURE(UseScreen(kLargeScreen, DesktopSettings{c.asked}));
    EXPECT_EQ(platform_->Scale(), c.scale);
    const std::string w = std::to_string(Image::kWidth * c.scale);
    const std::string h = std::to_string(Image::kHeight * c.scale);
    Output info = X("xwininfo -id");
    EXPECT_TRUE(Contains(info.text, "Width: " + w + "\n")) << info.text;
    EXPECT_TRUE(Contains(info.text, "Height: " + h + "\n")) << info.text;
    Output props = X("xprop WM_NORMAL_HINTS -id");
    EXPECT_TRUE(Contains(props.text, "program specified minimum size: " + w + " by " + h)) << props.text;
    EXPECT_TRUE(Contains(props.text, "program specified maximum size: " + w + " by " + h)) << props.text;
  }
  // The smallest screens still get the plain window.
  ASSERT_NO_FATAL_FAILURE(UseScreen("800x600x24", DesktopSettings{kAutoScale}));
  EXPECT_EQ(platform_->Scale(), 1);
  EXPECT_TRUE(Contains(X("xwininfo -id").text, "Width: 300\n"));
}

// Every window pixel is the image pixel under it: N x N blocks. At depth 16
// the surface is not in the image's format and goes through a conversion, so
// the colours lose their low bits.
TEST_F(WindowTest, ScaledScreenshotIsBlocksOfTheImage) {
  Image image;
  for (int y = 0; y < Image::kHeight; ++y)
    for (int x = 0; x < Image::kWidth; ++x)
      image.pixels[static_cast<size_t>(y * Image::kWidth + x)] =
          (static_cast<uint32_t>(y * Image::kWidth + x + 1) * 2654435761u) >> 8;
  ++image.version;
  struct Case {
    const char* screen;
    int scale;
    int bits;  // of each colour channel the window keeps: 8, or 5 for red at depth 16
  };
  for (Case c : {Case{kLargeScreen, 3, 8}, Case{"2560x1440x16", 2, 5}}) {
    SCOPED_TRACE(std::string(c.screen) + " at scale " + std::to_string(c.scale));
    ASSERT_NO_FATAL_FAILURE(UseScreen(c.screen, DesktopSettings{c.scale}));
    platform_->ShowNow(image);
    int width = 0, height = 0;
    const std::vector<Rgb> shot = WindowImage(&width, &height);
    ASSERT_EQ(width, Image::kWidth * c.scale);
    ASSERT_EQ(height, Image::kHeight * c.scale);
    // How the probe reads back a channel kept with so many bits.
    const auto kept = [](uint32_t v, int bits) {
      const uint32_t max = (1u << bits) - 1;
      return static_cast<uint8_t>((v >> (8 - bits)) * 255 / max);
    };
    size_t wrong = 0;
    std::string first;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        const uint32_t p =
            image.pixels[static_cast<size_t>((y / c.scale) * Image::kWidth + x / c.scale)];
        // At depth 16 green keeps 6 bits, red and blue 5.
        const Rgb want{kept(p >> 16 & 0xff, c.bits), kept(p >> 8 & 0xff, c.bits == 8 ? 8 : 6),
                       kept(p & 0xff, c.bits)};
        const Rgb got = shot[static_cast<size_t>(y * width + x)];
        if (got == want) continue;
        if (wrong++ == 0) {
          std::ostringstream o;
          o << "(" << x << ", " << y << "): ";
          PrintTo(got, &o);
          o << " for ";
          PrintTo(want, &o);
          first = o.str();
        }
      }
    EXPECT_EQ(wrong, 0u) << "first: " << first;
  }
}

// Size hints are only a request; a manager that ignores them (a tiling one)
// may make the window smaller or larger. The image must neither overrun a
// smaller window nor leave a larger one unpainted.
TEST_F(WindowTest, WindowGivenAnotherSizeShowsWhatFits) {
  Image image;
  Paint(image, {0, 128, 128});
  platform_->AttachImage(image);
  struct Case {
    int width, height;
  };
  for (Case c : {Case{200, 100}, Case{420, 260}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    Output resized = RunCommand("xdotool windowsize " + window_ + " " + std::to_string(c.width) +
                                " " + std::to_string(c.height));
    ASSERT_EQ(resized.status, 0) << resized.text;
    ASSERT_TRUE(Contains(X("xwininfo -id").text, "Width: " + std::to_string(c.width) + "\n"));
    for (int i = 0; i < 3; ++i) platform_->PumpEvents(0);
    EXPECT_EQ(WindowPixel(c.width - 1, c.height - 1),
              (c.width < Image::kWidth ? Rgb{0, 128, 128} : Rgb{187, 187, 187}));
    EXPECT_EQ(WindowPixel(5, 5), (Rgb{0, 128, 128}));
  }
}

// A close request is acted on by the very next pump, whatever came between and
// whatever the pump was asked to wait.
TEST_F(WindowTest, CloseRequestEndsThePumpAtOnce) {
  struct Case {
    int key_reads_before_pump;
    int32_t ms_left;
  };
  for (Case c : {Case{0, 0}, Case{6, 25}, Case{3, -1}}) {
    SCOPED_TRACE("key reads " + std::to_string(c.key_reads_before_pump) + ", ms_left " +
                 std::to_string(c.ms_left));
    if (c.ms_left != 0) {
      ASSERT_NO_FATAL_FAILURE(OpenWindow());  // a fresh window after the first case
    }
    for (int i = 0; i < 5; ++i) ASSERT_FALSE(platform_->PumpEvents(0)) << "no close was asked for";

    Output close = X(BR_WINDOW_PROBE " close");
    ASSERT_EQ(close.status, 0) << close.text;
    for (int i = 0; i < c.key_reads_before_pump; ++i) platform_->KeyDown(Key::Space);

    const auto start = std::chrono::steady_clock::now();
    bool closed = false;
    while (!closed && std::chrono::steady_clock::now() - start < std::chrono::seconds(1))
      closed = platform_->PumpEvents(c.ms_left);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_TRUE(closed);
    EXPECT_LT(took, std::chrono::milliseconds(10));
    EXPECT_TRUE(platform_->PumpEvents(0)) << "the request holds from then on";
  }
}

double ThreadCpuMs() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-3;
}

// A pump inside a wait rests until the wait's end without keeping the
// processor busy, unless an event of the window comes first: a close request
// or a repaint ends the rest at once, for the next pump to act on.
TEST_F(WindowTest, APumpRestsUntilTheWaitsEndUnlessAnEventComes) {
  Image image;
  Paint(image, {128, 0, 128});
  platform_->AttachImage(image);
  platform_->PumpEvents(0);
  struct Case {
    const char* event;  // what another client does 100 ms into the rest, or null
    const char* command;
  };
  for (Case c : {Case{"none", nullptr}, Case{"close request", BR_WINDOW_PROBE " close"},
                 Case{"repaint", BR_WINDOW_PROBE " cover"}}) {
    SCOPED_TRACE(c.event);
    using Clock = std::chrono::steady_clock;
    Clock::time_point sent{};
    std::thread other;
    if (c.command != nullptr)
      other = std::thread([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_EQ(X(c.command).status, 0);
        sent = Clock::now();
      });
    const uint32_t tick = platform_->TickCount();
    const double cpu = ThreadCpuMs();
    const bool closed = platform_->PumpEvents(1000);
    const Clock::time_point back = Clock::now();
    const uint32_t waited = platform_->TickCount() - tick;
    const double cpu_ms = ThreadCpuMs() - cpu;
    if (other.joinable()) other.join();

    EXPECT_FALSE(closed) << "a request that came during the rest is the next pump's";
    EXPECT_LT(cpu_ms, 50.0) << "the rest kept the processor busy";
    if (c.command == nullptr) {
      EXPECT_GE(waited, 1000u);
      EXPECT_LT(waited, 1100u);
      continue;
    }
    EXPECT_LT(waited, 900u) << "the event did not end the rest";
    // The other client's command returns once the server has the event; the
    // rest ends about then (the bound allows for a busy machine).
    EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(back - sent).count(), 50);
    if (std::string(c.event) == "close request") {
      EXPECT_TRUE(platform_->PumpEvents(0));
      ASSERT_NO_FATAL_FAILURE(OpenWindow());  // a fresh window for the next case
      platform_->AttachImage(image);
      platform_->PumpEvents(0);
    } else {
      platform_->PumpEvents(0);
      EXPECT_EQ(WindowPixel(20, 20), (Rgb{128, 0, 128}));
    }
  }
}

// xdotool --window sends the press and the release at once, both landing
// between two reads of the game.
TEST_F(WindowTest, TapIsSeenByExactlyOneRead) {
  struct Case {
    const char* name;
    Key key;
    bool pump_between;
  };
  const Case cases[] = {
      {"space", Key::Space, false}, {"f", Key::F, false}, {"j", Key::J, false},
      {"space", Key::Space, true},  {"f", Key::F, true},  {"j", Key::J, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + (c.pump_between ? ", pumped before the read" : ""));
    for (Key k : {Key::Space, Key::F, Key::J}) ASSERT_FALSE(platform_->KeyDown(k));
    Output tap = Xdotool("key", c.name);
    ASSERT_EQ(tap.status, 0) << tap.text;
    if (c.pump_between) platform_->PumpEvents(0);
    for (Key k : {Key::Space, Key::F, Key::J}) {
      if (k != c.key) {
        EXPECT_FALSE(platform_->KeyDown(k)) << "another key";
      }
    }
    EXPECT_TRUE(platform_->KeyDown(c.key));
    EXPECT_FALSE(platform_->KeyDown(c.key)) << "the tap was counted twice";
  }
}

// Held through the X server's own key repeat (after 660 ms, 25 a second).
TEST_F(WindowTest, HeldKeyReadsDownAndItsRepeatsAreNoPresses) {
  ASSERT_EQ(X("xdotool windowfocus --sync").status, 0);
  ASSERT_EQ(RunCommand("xdotool keydown f").status, 0);
  EXPECT_TRUE(platform_->KeyDown(Key::F));
  RunCommand("sleep 0.9");
  EXPECT_TRUE(platform_->KeyDown(Key::F)) << "still held";
  RunCommand("sleep 0.3");
  platform_->PumpEvents(0);
  ASSERT_EQ(RunCommand("xdotool keyup f").status, 0);
  EXPECT_FALSE(platform_->KeyDown(Key::F)) << "a repeat was taken for a press";
}

// A layout loaded into the test's X server, as a player's desktop loads
// one: the keys that type f and j answer as F and J, read back from the
// server's keymap first, for a server that silently keeps its US keymap
// would pass the test on the US keys alone.
class KeyboardLayoutTest : public WindowTest {
 protected:
  // "f" -> the keycode that types it now, or -1.
  std::map<std::string, int> TypedBy() {
    const Output out = RunCommand(BR_KEY_PROBE " find f j space u");
    EXPECT_EQ(out.status, 0) << out.text;
    std::map<std::string, int> codes;
    std::istringstream lines(out.text);
    std::string name, code;
    while (lines >> name >> code) codes[name] = code == "none" ? -1 : std::stoi(code);
    return codes;
  }

  void Load(const std::string& layout, const std::string& variant) {
    const Output load = RunCommand("setxkbmap -layout " + layout +
                                   (variant.empty() ? "" : " -variant " + variant));
    ASSERT_EQ(load.status, 0) << load.text;
    // SDL takes the new keymap from the server's notice, at a pump.
    for (int i = 0; i < 20; ++i) {
      platform_->PumpEvents(0);
      RunCommand("sleep 0.01");
    }
  }

  // Which of the game's keys one XTEST press of the keycode answers.
  std::string Answers(int keycode) {
    const Output tap = RunCommand(BR_KEY_PROBE " tap " + std::to_string(keycode));
    EXPECT_EQ(tap.status, 0) << tap.text;
    platform_->PumpEvents(0);
    std::string keys;
    for (auto [key, name] : {std::pair{Key::Space, "Space"}, {Key::F, "F"}, {Key::J, "J"}})
      if (platform_->KeyDown(key)) keys += keys.empty() ? name : std::string(" ") + name;
    return keys.empty() ? "nothing" : keys;
  }
};

TEST_F(KeyboardLayoutTest, TheKeysThatTypeFAndJAnswerOnEachLayout) {
  if (RunCommand("command -v setxkbmap").status != 0)
    GTEST_SKIP() << "setxkbmap is not installed (x11-xkb-utils)";
  ASSERT_EQ(X("xdotool windowfocus --sync").status, 0);
  // The keycodes of the evdev keymap at the US places of F, J, Y, C, E.
  constexpr int kUsF = 41, kUsJ = 44, kUsY = 29, kUsC = 54, kUsE = 26;
  struct Case {
    const char* layout;
    const char* variant;
    int f, j;  // the keycodes that type f and j there; -1: none
    int answers_f, answers_j;
  };
  const Case cases[] = {
      {"us", "dvorak", kUsY, kUsC, kUsY, kUsC},
      {"us", "colemak", kUsE, kUsY, kUsE, kUsY},
      {"fr", "", kUsF, kUsJ, kUsF, kUsJ},
      {"de", "", kUsF, kUsJ, kUsF, kUsJ},
      {"ru", "", -1, -1, kUsF, kUsJ},
      {"us", "", kUsF, kUsJ, kUsF, kUsJ},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.layout) + " " + c.variant);
    ASSERT_NO_FATAL_FAILURE(Load(c.layout, c.variant));
    std::map<std::string, int> typed = TypedBy();
    ASSERT_EQ(typed["f"], c.f) << "the server did not take the layout";
    ASSERT_EQ(typed["j"], c.j) << "the server did not take the layout";
    EXPECT_EQ(Answers(c.answers_f), "F");
    EXPECT_EQ(Answers(c.answers_j), "J");
    EXPECT_EQ(Answers(typed["space"]), "Space");
    if (c.answers_f != kUsF) {
      EXPECT_EQ(Answers(kUsF), "nothing") << "the US place of F";
    }
  }
}

TEST_F(KeyboardLayoutTest, KeysByPositionTakeTheUsPlacesOnDvorak) {
  if (RunCommand("command -v setxkbmap").status != 0)
    GTEST_SKIP() << "setxkbmap is not installed (x11-xkb-utils)";
  DesktopSettings settings;
  settings.keys_by_position = true;
  ASSERT_NO_FATAL_FAILURE(OpenWindow(settings));
  ASSERT_EQ(X("xdotool windowfocus --sync").status, 0);
  ASSERT_NO_FATAL_FAILURE(Load("us", "dvorak"));
  std::map<std::string, int> typed = TypedBy();
  ASSERT_EQ(typed["u"], 41) << "the server did not take the layout";
  EXPECT_EQ(Answers(41), "F") << "the key labelled U on Dvorak";
  EXPECT_EQ(Answers(44), "J") << "the key labelled H on Dvorak";
  EXPECT_EQ(Answers(typed["f"]), "nothing");
}

TEST_F(WindowTest, StartsFromTheFixedRandomStateAndReseedsFromTheClock) {
  UniformRandom fresh;
  EXPECT_EQ(platform_->Random(), fresh.Next());
  platform_->Reseed();
  const double after = platform_->Random();
  EXPECT_NE(after, fresh.Next());
  EXPECT_GE(after, 0.0);
  EXPECT_LT(after, 1.0);
}

// What the environment holds when the MIDI output prepares, which is when
// the game's first threads start.
class EnvironmentAtPrepare final : public MidiOutput {
 public:
  explicit EnvironmentAtPrepare(std::map<std::string, std::string>* seen) : seen_(seen) {}
  void Prepare() override {
    for (const char* name : {"SDL_VIDEO_X11_WMCLASS", "SDL_VIDEO_WAYLAND_WMCLASS"}) {
      const char* value = std::getenv(name);
      (*seen_)[name] = value != nullptr ? value : "(unset)";
    }
  }
  void Open() override {}
  void ShortMsg(uint32_t) override {}
  void Reset() override {}
  void Close() override {}

 private:
  std::map<std::string, std::string>* seen_;
};

// A setenv while another thread reads the environment can crash: the game
// crashed at start about once in forty when the window's class was set after
// the synthesizer's loader had started.
TEST_F(WindowTest, EnvironmentIsSetBeforeTheFirstThreadStarts) {
  platform_.reset();
  unsetenv("SDL_VIDEO_X11_WMCLASS");
  unsetenv("SDL_VIDEO_WAYLAND_WMCLASS");
  std::map<std::string, std::string> seen;
  platform_ = std::make_unique<DesktopPlatform>(std::make_unique<EnvironmentAtPrepare>(&seen));
  const std::map<std::string, std::string> expected = {{"SDL_VIDEO_X11_WMCLASS", "beatrecall"},
                                                       {"SDL_VIDEO_WAYLAND_WMCLASS", "beatrecall"}};
  EXPECT_EQ(seen, expected);
}

// Without a display SDL would fall back to a driver that shows nothing, and the
// game would run unseen.
TEST(DesktopPlatformTest, WithoutADisplayPrintsOneLineAndExitsWithStatusOne) {
  char runtime_dir[] = "/tmp/br-desktop-test-XXXXXX";  // empty: no Wayland socket in it
  ASSERT_NE(mkdtemp(runtime_dir), nullptr);
  for (const char* driver : {"", "x11"}) {
    SCOPED_TRACE(std::string("SDL_VIDEODRIVER=") + driver);
    EXPECT_EXIT(
        {
          setenv("DISPLAY", ":987654", 1);
          unsetenv("WAYLAND_DISPLAY");
          setenv("XDG_RUNTIME_DIR", runtime_dir, 1);
          KeepOffTheSessionBus();
          if (*driver != '\0') {
            setenv("SDL_VIDEODRIVER", driver, 1);
          } else {
            unsetenv("SDL_VIDEODRIVER");
          }
          DesktopPlatform platform(std::make_unique<SilentMidiOutput>());
        },
        ::testing::ExitedWithCode(1), "^beatrecall: cannot open the game window: [^\n]+\n$");
  }
  rmdir(runtime_dir);
}

// The menu icons: PNGs of each installed size, every pixel the 32 x 32 art's
// pixel under it.
TEST(DesktopIconTest, InstalledPngsAreWholePixelEnlargementsOfTheArt) {
  const auto art = WindowIconArgb();
  for (int size : {32, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const std::string path = std::string(BR_ICON_DIR) + "/" + std::to_string(size) + "/beatrecall.png";
    std::ifstream png(path, std::ios::binary);
    ASSERT_TRUE(png) << path;
    unsigned char head[24] = {};
    png.read(reinterpret_cast<char*>(head), sizeof head);
    ASSERT_EQ(std::string(reinterpret_cast<char*>(head + 1), 3), "PNG");
    ASSERT_EQ(std::string(reinterpret_cast<char*>(head + 12), 4), "IHDR");
    auto be32 = [&](int at) {
      return uint32_t{head[at]} << 24 | uint32_t{head[at + 1]} << 16 | uint32_t{head[at + 2]} << 8 |
             head[at + 3];
    };
    EXPECT_EQ(be32(16), static_cast<uint32_t>(size));
    EXPECT_EQ(be32(20), static_cast<uint32_t>(size));

    cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(image), CAIRO_STATUS_SUCCESS);
    ASSERT_EQ(cairo_image_surface_get_width(image), size);
    const unsigned char* data = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    const int n = size / kIconSize;
    int wrong = 0;
    for (int y = 0; y < size; ++y)
      for (int x = 0; x < size; ++x) {
        uint32_t got;
        std::memcpy(&got, data + y * stride + x * 4, 4);
        // Opaque or clear only, so premultiplying changes nothing.
        wrong += got != art[static_cast<size_t>((y / n) * kIconSize + x / n)];
      }
    cairo_surface_destroy(image);
    EXPECT_EQ(wrong, 0);
  }
}

}  // namespace
}  // namespace br
