// Costs of the embedded synthesizer: start-up, one message while the audio
// thread renders, and one audio period.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "sound/fluid/fluid_synth.h"
#include "sound/midi_catalogue.h"

namespace br {
namespace {

constexpr double kRate = 48000;
constexpr int kPeriod = 256;

std::unique_ptr<GmSynth> LoadOrSkip(benchmark::State& state) {
  const auto soundfont = FindSoundFont(kSoundFontDir);
  if (!soundfont) {
    state.SkipWithError("no soundfont (install fluid-soundfont-gm)");
    return nullptr;
  }
  std::string error;
  auto synth = GmSynth::Load(*soundfont, kRate, &error);
  if (!synth) state.SkipWithError(error.c_str());
  return synth;
}

// What start-up pays: the synthesizer, the soundfont with dynamic sample
// loading, and the three program changes that read the samples in.
void BM_LoadSoundFontAndPrograms(benchmark::State& state) {
  const auto soundfont = FindSoundFont(kSoundFontDir);
  if (!soundfont) {
    state.SkipWithError("no soundfont (install fluid-soundfont-gm)");
    return;
  }
  for (auto _ : state) {
    std::string error;
    auto synth = GmSynth::Load(*soundfont, kRate, &error);
    if (!synth) {
      state.SkipWithError(error.c_str());
      return;
    }
    for (uint32_t program : kStartUpPrograms) synth->ShortMsg(program);
    benchmark::DoNotOptimize(synth.get());
  }
}
BENCHMARK(BM_LoadSoundFontAndPrograms)->Unit(benchmark::kMillisecond)->Iterations(10);

// A metronome pair sent from the game's thread while another thread renders
// periods at the device's pace, as SDL's audio thread does.
void BM_MetronomePairWhileRendering(benchmark::State& state) {
  auto synth = LoadOrSkip(state);
  if (!synth) return;
  for (uint32_t program : kStartUpPrograms) synth->ShortMsg(program);
  std::atomic<bool> stop{false};
  std::thread audio([&] {
    std::vector<float> buffer(2 * kPeriod);
    const auto period = std::chrono::microseconds(1000000 * kPeriod / int(kRate));
    auto next = std::chrono::steady_clock::now();
    while (!stop.load(std::memory_order_relaxed)) {
      synth->Render(buffer.data(), kPeriod);
      next += period;
      std::this_thread::sleep_until(next);
    }
  });
  for (auto _ : state) {
    synth->ShortMsg(BeatClickOff);
    synth->ShortMsg(BeatClickOn(kAccentVelocity));
  }
  stop = true;
  audio.join();
}
BENCHMARK(BM_MetronomePairWhileRendering)->UseRealTime();

// One audio period with the busiest sound of the game: bell, hit note and a
// count-in chord together.
void BM_RenderPeriod(benchmark::State& state) {
  auto synth = LoadOrSkip(state);
  if (!synth) return;
  for (uint32_t program : kStartUpPrograms) synth->ShortMsg(program);
  std::vector<float> buffer(2 * kPeriod);
  int64_t periods = 0;
  for (auto _ : state) {
    if (periods++ % 94 == 0) {  // every half second, so the voices keep sounding
      synth->ShortMsg(BarBellOff);
      synth->ShortMsg(BarBellOn);
      synth->ShortMsg(HitNoteOn);
      for (uint32_t m : CountInHighChord) synth->ShortMsg(m);
    }
    synth->Render(buffer.data(), kPeriod);
    benchmark::DoNotOptimize(buffer.data());
  }
  state.counters["period_ms"] = 1000.0 * kPeriod / kRate;
}
BENCHMARK(BM_RenderPeriod);

}  // namespace
}  // namespace br

BENCHMARK_MAIN();
