#include "flow/program.h"

#include "flow/title_screen.h"
#include "render/canvas.h"
#include "sound/midi_catalogue.h"

namespace br {
namespace {

// One pass is one title screen and one game; every screen returns before the
// next pass, so nothing nests from game to game.
Task<> Screens(GameState& g, HiScoreTable& hi, Host& host) {
  for (;;) co_await TitleScreen(g, hi, host);
}

}  // namespace

Program::Program(Host& host, GameState& g, HiScoreTable& hi)
    : host_(host), screens_(Screens(g, hi, host)) {
  host.platform.AttachImage(host.canvas.GetImage());
  host.midi.Open();
  for (uint32_t program : kStartUpPrograms) Send(host.midi, program);
  screens_.StartAt(waiting_);
}

bool Program::Step() {
  if (ended_) return false;
  // The screens never end by themselves; a fault ends them with its exception.
  if (!RunSteps(screens_, waiting_)) return false;
  if (waiting_.kind != Suspension::Kind::Pump || !host_.platform.PumpEvents(waiting_.ms_left))
    return true;
  // Shut-down: silence and release the output; nothing is saved.
  host_.midi.Reset();
  host_.midi.Close();
  screens_ = Task<>();  // the screens end where they stood
  ended_ = true;
  if (host_.trace != nullptr) host_.trace->Line("exit");
  return false;
}

int RunProgram(Host& host, GameState& g, HiScoreTable& hi) {
  Program program(host, g, hi);
  while (program.Step()) {
  }
  return 0;
}

bool RunToEnd(Host& host, Task<> task) {
  Suspension waiting;
  task.StartAt(waiting);
  while (RunSteps(task, waiting)) {
    if (waiting.kind == Suspension::Kind::Pump && host.platform.PumpEvents(waiting.ms_left))
      return false;
  }
  return true;
}

}  // namespace br
