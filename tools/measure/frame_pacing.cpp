// Frame pacing of the desktop platform on a real window: frames of the
// shell's frame wait (FramePacer) plus a small draw, six key reads and a
// present, as the play loop runs them (the frame reaches the window at the
// next wait's first pump); then a stretch of the Space wait's
// pump-and-read loop. Prints the frame period and the CPU share. The game
// beside a bare window is measured by tools/measure/measure.py.
//   xvfb-run -a ./br_frame_pacing [frames]
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/desktop_platform.h"
#include "flow/program.h"
#include "flow/shell.h"
#include "game/host.h"
#include "render/blank_canvas.h"
#include "render/image.h"
#include "sound/midi_output.h"

namespace {

using Clock = std::chrono::steady_clock;

double CpuSeconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
}

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A bar that moves one column a frame, like the play screen's scrolling notes.
void DrawFrame(br::Image& image, int frame) {
  const int x0 = frame % (br::Image::kWidth - 20);
  for (int y = 0; y < br::Image::kHeight; ++y)
    for (int x = 0; x < br::Image::kWidth; ++x)
      image.pixels[static_cast<size_t>(y * br::Image::kWidth + x)] =
          (x >= x0 && x < x0 + 20 && y > 40 && y < 110) ? 0x000080u : 0xbbbbbbu;
  ++image.version;
}

std::string StatusField(const char* name) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(name, 0) == 0) return line.substr(line.find_first_not_of(" \t", std::string(name).size()));
  return "?";
}

// How often the machine itself stalls a busy thread, e.g. a virtual CPU taken
// away by its host: no pacing can beat that, so it is printed beside the figures.
int StallsOverHalfAMillisecond(std::chrono::milliseconds span) {
  int stalls = 0;
  const Clock::time_point end = Clock::now() + span;
  Clock::time_point last = Clock::now();
  for (Clock::time_point now = last; now < end; now = Clock::now()) {
    if (now - last > std::chrono::microseconds(500)) ++stalls;
    last = now;
  }
  return stalls;
}

double Percentile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const size_t i = std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size() - 1) + 0.5));
  return v[i];
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(10, std::atoi(argv[1])) : 400;
  br::DesktopPlatform platform(std::make_unique<br::SilentMidiOutput>());
  br::Image image;
  platform.AttachImage(image);
  br::BlankCanvas canvas;
  br::Host host{platform, canvas, platform.Midi(), nullptr};
  br::FramePacer pacer;
  // A close request ends the run where it stands.
  for (int i = 0; i < 20; ++i)  // let the window settle
    if (!br::RunToEnd(host, pacer.WaitFrame(host))) return 0;

  const int stalls = StallsOverHalfAMillisecond(std::chrono::milliseconds(2000));

  std::vector<double> periods, waits, work;
  periods.reserve(static_cast<size_t>(frames));
  const double cpu0 = CpuSeconds();
  const Clock::time_point t0 = Clock::now();
  Clock::time_point last = t0;
  for (int f = 0; f < frames; ++f) {
    const Clock::time_point wait_start = Clock::now();
    if (!br::RunToEnd(host, pacer.WaitFrame(host))) return 0;
    const Clock::time_point wait_end = Clock::now();
    for (int k = 0; k < 2; ++k)
      for (br::Key key : {br::Key::Space, br::Key::F, br::Key::J}) platform.KeyDown(key);
    DrawFrame(image, f);
    ++image.presents;  // as Canvas::Present marks it
    const Clock::time_point now = Clock::now();
    periods.push_back(Seconds(now - last) * 1e3);
    waits.push_back(Seconds(wait_end - wait_start) * 1e3);
    work.push_back(Seconds(now - wait_end) * 1e3);
    last = now;
  }
  const double wall = Seconds(Clock::now() - t0);
  const double cpu = CpuSeconds() - cpu0;

  // The Space waits of the title and game-over screens: pump, read, pump, read.
  const double key_cpu0 = CpuSeconds();
  const Clock::time_point k0 = Clock::now();
  long reads = 0;
  while (Clock::now() - k0 < std::chrono::seconds(2)) {
    if (platform.PumpEvents(-1)) return 0;
    platform.KeyDown(br::Key::Space);
    ++reads;
  }
  const double key_wall = Seconds(Clock::now() - k0);
  const double key_cpu = CpuSeconds() - key_cpu0;

  std::printf("frames            %d\n", frames);
  std::printf("period median     %.3f ms\n", Percentile(periods, 0.5));
  std::printf("period p99        %.3f ms\n", Percentile(periods, 0.99));
  std::printf("period min / max  %.3f / %.3f ms\n", *std::min_element(periods.begin(), periods.end()),
              *std::max_element(periods.begin(), periods.end()));
  std::printf("wait median / p99 %.3f / %.3f ms\n", Percentile(waits, 0.5), Percentile(waits, 0.99));
  std::printf("work median / p99 %.3f / %.3f ms (six key reads, draw, Present)\n", Percentile(work, 0.5),
              Percentile(work, 0.99));
  std::printf("frame loop CPU    %.1f %% of one core\n", 100.0 * cpu / wall);
  std::printf("key wait CPU      %.1f %% of one core (%ld reads a second)\n", 100.0 * key_cpu / key_wall,
              static_cast<long>(static_cast<double>(reads) / key_wall));
  std::printf("machine stalls    %.1f a second of a busy loop over 0.5 ms (measured before)\n", stalls / 2.0);
  std::printf("resident memory   %s\n", StatusField("VmHWM:").c_str());
  std::printf("threads           %s\n", StatusField("Threads:").c_str());
  return 0;
}
