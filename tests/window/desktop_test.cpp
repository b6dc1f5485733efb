// The desktop window on a real X server (an Xvfb of the test's own), looked at
// from outside with the usual X tools.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include "app/desktop/desktop_platform.h"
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
  void OpenWindow() {
    platform_.reset();
    platform_ = std::make_unique<DesktopPlatform>(std::make_unique<SilentMidiOutput>());
    Output found = RunCommand("xdotool search --name '^Beatrecall$'");
    ASSERT_EQ(found.status, 0) << found.text;
    window_ = found.text.substr(0, found.text.find('\n'));
    ASSERT_FALSE(window_.empty());
  }

  void TearDown() override {
    platform_.reset();  // before its X server goes away
    server_.reset();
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

TEST_F(WindowTest, PresentedImageReachesTheWindow) {
  Image image;
  Paint(image, {10, 20, 30});
  const std::vector<std::pair<int, int>> points = {{0, 0}, {299, 0}, {0, 149}, {299, 149}, {150, 75}};
  const std::vector<Rgb> colours = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {1, 2, 3}};
  for (size_t i = 0; i < points.size(); ++i)
    PaintAt(image, points[i].first, points[i].second, colours[i]);
  platform_->Present(image);  // no pump: Present alone puts it on screen
  EXPECT_EQ(WindowPixels(points), colours);
  EXPECT_EQ(WindowPixel(1, 1), (Rgb{10, 20, 30}));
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
    platform_->Present(image);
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

TEST_F(WindowTest, StartsFromTheFixedRandomStateAndReseedsFromTheClock) {
  UniformRandom fresh;
  EXPECT_EQ(platform_->Random(), fresh.Next());
  platform_->Reseed();
  const double after = platform_->Random();
  EXPECT_NE(after, fresh.Next());
  EXPECT_GE(after, 0.0);
  EXPECT_LT(after, 1.0);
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

TEST(DesktopIconTest, InstalledPngIs32By32) {
  std::ifstream png(BR_ICON_PNG, std::ios::binary);
  ASSERT_TRUE(png) << BR_ICON_PNG;
  unsigned char head[24] = {};
  png.read(reinterpret_cast<char*>(head), sizeof head);
  ASSERT_EQ(std::string(reinterpret_cast<char*>(head + 1), 3), "PNG");
  ASSERT_EQ(std::string(reinterpret_cast<char*>(head + 12), 4), "IHDR");
  auto be32 = [&](int at) {
    return uint32_t{head[at]} << 24 | uint32_t{head[at + 1]} << 16 | uint32_t{head[at + 2]} << 8 |
           head[at + 3];
  };
  EXPECT_EQ(be32(16), 32u);
  EXPECT_EQ(be32(20), 32u);
}

}  // namespace
}  // namespace br
