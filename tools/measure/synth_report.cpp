// synth_report: opens the game's default MIDI output the way start-up does
// and prints what the audio device granted, how long the start-up took and
// how much memory the process then holds. SDL_AUDIODRIVER picks the driver.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>

#include "sound/fluid/synth_output.h"
#include "sound/midi_catalogue.h"

namespace {

std::string StatusLine(const char* key) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(key, 0) == 0) return line;
  return std::string(key) + " unknown";
}

}  // namespace

int main() {
  std::printf("before open: %s\n", StatusLine("VmHWM").c_str());
  const auto start = std::chrono::steady_clock::now();
  br::SynthMidiOutput out;
  out.Open();
  for (uint32_t program : br::kStartUpPrograms) br::Send(out, program);
  out.WaitUntilSounding(std::chrono::seconds(60));  // the output loads and opens on a thread of its own
  const auto ready = std::chrono::steady_clock::now();
  std::printf("open + soundfont + start-up programs: %.1f ms\n",
              std::chrono::duration<double, std::milli>(ready - start).count());

  if (const auto f = out.Obtained()) {
    std::printf("audio: driver %s (server \"%s\"), %d Hz, %d channels, period %d frames = %.2f ms\n",
                f->driver.c_str(), f->server.c_str(), f->frequency, f->channels, f->period_frames,
                1000.0 * f->period_frames / f->frequency);
    for (int channel : {9, 1, 0})
      std::printf("channel %2d plays %s\n", channel + 1, out.Synth()->PresetOn(channel).c_str());
  } else {
    std::printf("audio: silent\n");
  }

  // A bar of the metronome, so the samples are touched as in a game.
  br::Send(out, br::BarBellOff);
  br::Send(out, br::BarBellOn);
  br::Send(out, br::HitNoteOn);
  br::Send(out, br::CountInHighChord);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  std::printf("after open: %s, %s\n", StatusLine("VmHWM").c_str(), StatusLine("VmRSS").c_str());
  out.Reset();
  out.Close();
  return 0;
}
