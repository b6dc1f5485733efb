#include "app/shell.h"

#include <algorithm>
#include <cstdint>

#include "render/canvas.h"
#include "render/title_screen.h"
#include "sound/midi_catalogue.h"

namespace br {
namespace {

// Shut-down: silence and release the output, then unwind whatever was waiting.
// Nothing is saved.
[[noreturn]] void ShutDown(GameState& g) {
  if (g.MidiOut != nullptr) {
    g.MidiOut->Reset();
    g.MidiOut->Close();
  }
  throw ProgramEnd{};
}

// WaitMs, giving the time it waited by the tick counter.
uint32_t WaitAndCount(Host& host, GameState& g, int16_t ms) {
  Platform& p = host.platform;
  const uint32_t start = p.TickCount();
  uint32_t elapsed = 0;  // modulo 2^32, so a wrapping counter neither shortens nor stretches
  do {
    const int32_t left = ms > static_cast<int32_t>(elapsed) ? ms - static_cast<int32_t>(elapsed) : 0;
    if (p.PumpEvents(left)) ShutDown(g);
    elapsed = p.TickCount() - start;
  } while (static_cast<int64_t>(elapsed) < ms);
  return elapsed;
}

constexpr int16_t kFrameMs = 25;

}  // namespace

void WaitMs(Host& host, GameState& g, int16_t ms) { WaitAndCount(host, g, ms); }

void FramePacer::WaitFrame(Host& host, GameState& g) {
  const int16_t ms = static_cast<int16_t>(kFrameMs - late_ms_);
  const uint32_t waited = WaitAndCount(host, g, ms);
  late_ms_ = static_cast<int16_t>(std::min<uint32_t>(waited - static_cast<uint32_t>(ms), kFrameMs));
}

void PumpEvents(Host& host, GameState& g) {
  if (host.platform.PumpEvents(-1)) ShutDown(g);
}

void WaitForSpace(Host& host, GameState& g, SpaceState until) {
  const bool down = until == SpaceState::Down;
  while (KeyDown(host, Key::Space) != down) PumpEvents(host, g);
}

int RunProgram(Host& host, GameState& g) {
  try {
    host.platform.AttachImage(host.canvas.GetImage());
    g.MidiOut = &host.platform.Midi();
    g.MidiOut->Open();
    for (uint32_t program : kStartUpPrograms) Send(*g.MidiOut, program);
    // One pass is one title screen and one game; every call returns before the
    // next pass, so nothing nests from game to game.
    for (;;) TitleScreen(g, host);
  } catch (const ProgramEnd&) {
    if (host.trace != nullptr) host.trace->Line("exit");
  }
  return 0;
}

}  // namespace br
