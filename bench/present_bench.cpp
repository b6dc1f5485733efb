// What showing the image costs on a real window: the image enlarged into the
// window surface and sent to the X server. It starts an Xvfb of its own, so the
// figures do not depend on the desktop it is run from.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/desktop/desktop_platform.h"
#include "render/image.h"
#include "sound/midi_output.h"
#include "window/xvfb_server.h"

namespace br {
namespace {

void BM_PresentScaled(benchmark::State& state) {
  test::XvfbServer server("2560x1440x24");
  if (server.Display().empty()) {
    state.SkipWithError(server.Error().c_str());
    return;
  }
  setenv("DISPLAY", server.Display().c_str(), 1);
  setenv("SDL_VIDEODRIVER", "x11", 1);
  unsetenv("WAYLAND_DISPLAY");
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/br-bench-session-bus", 1);
  auto platform = std::make_unique<DesktopPlatform>(std::make_unique<SilentMidiOutput>(),
                                                    DesktopSettings{static_cast<int>(state.range(0))});
  Image image;
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = static_cast<uint32_t>(i * 2654435761u) >> 8;
  for (int i = 0; i < 10; ++i) platform->PumpEvents(0);
  for (auto _ : state) {
    ++image.version;
    platform->ShowNow(image);
  }
  platform.reset();  // before its X server goes away
}
BENCHMARK(BM_PresentScaled)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace br

BENCHMARK_MAIN();
