// beatrecall: the game in its window, with the embedded synthesizer.
#include <csignal>

#include "app/desktop/desktop_platform.h"
#include "app/shell.h"
#include "render/cairo/cairo_canvas.h"
#include "sound/fluid/synth_output.h"

namespace {

// SDL makes SIGTERM a close request; a hang-up (the terminal closed) ends the
// game the same way.
void PassHangUpOn(int) { std::raise(SIGTERM); }

}  // namespace

int main() {
  // Over a file-size limit a save should fail and keep the old list, not kill
  // the game; a line to a stderr that nobody reads any more is lost, not fatal.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  // Started with hang-ups ignored (nohup), the game goes on ignoring them.
  if (std::signal(SIGHUP, PassHangUpOn) == SIG_IGN) std::signal(SIGHUP, SIG_IGN);

  br::DesktopPlatform platform(br::MakeDefaultMidiOutput());
  br::CairoCanvas canvas(platform);
  br::Host host{platform, canvas, nullptr};
  br::GameState g;
  return br::RunProgram(host, g);
}
