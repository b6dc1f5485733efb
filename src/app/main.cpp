// beatrecall: the game in its window, with the embedded synthesizer.
#include <csignal>
#include <optional>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "app/data_folder.h"
#include "app/desktop/desktop_platform.h"
#include "app/options.h"
#include "app/record/live_session.h"
#include "app/record/same_file.h"
#include "base/line_text.h"
#include "render/baked/baked_glyphs.h"
#include "render/skipping_canvas.h"
#include "render/soft/glyph_atlas.h"
#include "render/soft/soft_canvas.h"
#include "sound/fluid/synth_output.h"

namespace {

// SDL makes SIGTERM a close request; a hang-up (the terminal closed) ends the
// game the same way.
void PassHangUpOn(int) { std::raise(SIGTERM); }

}  // namespace

int GameMain(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  const br::ParsedCommandLine command_line = br::ParseCommandLine(args);
  if (!command_line.error.empty()) {
    std::fprintf(stderr, "%s\n", br::LineText(br::UsageLine(command_line.error)).c_str());
    return 2;
  }
  const br::Options& options = command_line.options;
  if (options.help || options.version) {
    std::fputs(options.help ? br::HelpText().c_str() : br::VersionText().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  const br::HiScoreFilePlace score_file = br::PrepareHiScoreFile(options);
  const char* env_soundfont = std::getenv("BEATRECALL_SOUNDFONT");
  const std::string soundfont = !options.soundfont.empty() ? options.soundfont
                                : env_soundfont != nullptr && *env_soundfont != 0 ? env_soundfont
                                                           : "";
  // An output over the best list or the soundfont would destroy it, and two
  // outputs in one file make a file that neither reader takes.
  const std::string clash = br::SameFileClash(
      {{"the journal", options.record_path}, {"the trace", options.trace_path}},
      {{"the best list", score_file.path}, {"the soundfont", soundfont}});
  if (!clash.empty()) {
    std::fprintf(stderr, "beatrecall: %s\n", br::LineText(clash).c_str());
    return 2;
  }

  // The journal and the trace are made before the window opens.
  br::LiveSession session;
  std::string error;
  if (!session.Open({options.record_path, options.trace_path}, error)) {
    std::fprintf(stderr, "beatrecall: %s\n", br::LineText(error).c_str());
    return 2;
  }

  // Over a file-size limit a save should fail and keep the old list, not kill
  // the game; a line to a stderr that nobody reads any more is lost, not fatal.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  // Started with hang-ups ignored (nohup), the game goes on ignoring them.
  if (std::signal(SIGHUP, PassHangUpOn) == SIG_IGN) std::signal(SIGHUP, SIG_IGN);

  if (!score_file.problem.empty()) std::fprintf(stderr, "beatrecall: %s\n", br::LineText(score_file.problem).c_str());

  // The texts' letters come with the program, drawn at build time.
  std::optional<br::GlyphAtlas> atlas = br::GlyphAtlas::FromBytes(br::BakedGlyphAtlas(), error);
  if (!atlas) {
    std::fprintf(stderr, "beatrecall: the game's own glyphs cannot be read: %s\n", error.c_str());
    return 1;
  }

  br::DesktopSettings settings;
  settings.scale = options.scale;
  settings.score_path = score_file.path;
  settings.keys_by_position = options.keys_by_position;
  br::DesktopPlatform platform(br::MakeDefaultMidiOutput(soundfont), settings);
  br::SoftCanvas painter(*atlas);
  // The title repeats its frame while nobody presses a key: such a frame is
  // neither painted nor copied to the window again.
  br::SkippingCanvas canvas(painter);
  return session.Run(platform, canvas, platform.Midi());
}

// Whatever fails unforeseen ends the game with one line, not an abort; the
// best list is whole at every moment, so nothing is lost but this game.
int main(int argc, char** argv) {
  try {
    return GameMain(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "beatrecall: stopped: %s\n", br::LineText(e.what()).c_str());
    return 2;
  }
}
