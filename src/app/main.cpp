// beatrecall: the game in its window, with the embedded synthesizer.
#include <csignal>

#include "app/desktop/desktop_platform.h"
#include "app/shell.h"
#include "render/cairo/cairo_canvas.h"
#include "sound/fluid/synth_output.h"

int main() {
  // Over a file-size limit a save should fail and keep the old list, not kill
  // the game.
  std::signal(SIGXFSZ, SIG_IGN);

  br::DesktopPlatform platform(br::MakeDefaultMidiOutput());
  br::CairoCanvas canvas(platform);
  br::Host host{platform, canvas, nullptr};
  br::GameState g;
  return br::RunProgram(host, g);
}
