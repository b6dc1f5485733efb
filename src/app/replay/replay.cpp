#include "app/replay/replay.h"

#include <filesystem>
#include <system_error>

#include "app/replay/recording_canvas.h"
#include "app/replay/recording_midi_output.h"
#include "app/replay/scripted_platform.h"
#include "app/shell.h"
#include "game/game_state.h"
#include "game/host.h"
#include "render/blank_canvas.h"
#include "render/cairo/cairo_canvas.h"

namespace br {

void FileTrace::Line(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fputc('\n', out_);
}

bool PrepareFramesDir(const std::string& dir, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) {
    error = "cannot create frames directory '" + dir + "': " + ec.message();
    return false;
  }
  if (!fs::is_directory(dir, ec)) {
    error = "cannot create frames directory '" + dir + "': not a directory";
    return false;
  }
  return true;
}

int RunReplay(const Script& script, Trace& trace, const std::string& frames_dir,
              Drawing drawing) {
  if (!frames_dir.empty()) {
    std::string error;
    if (!PrepareFramesDir(frames_dir, error)) {
      std::fprintf(stderr, "beatrecall-replay: %s\n", error.c_str());
      return 2;
    }
  }

  RecordingMidiOutput midi(trace);
  ScriptedPlatform platform(script, midi);
  if (!frames_dir.empty()) platform.WriteFramesTo(frames_dir, WriteImagePng);
  // Made either way, so the fonts are looked up, and a missing face reported,
  // as the game does at start-up; it draws only when pixels are wanted.
  CairoCanvas cairo(platform);
  BlankCanvas blank(platform);
  const bool draw = !frames_dir.empty() || drawing == Drawing::Always;
  RecordingCanvas canvas(draw ? static_cast<Canvas&>(cairo) : blank, trace);
  Host host{platform, canvas, &trace};
  GameState g;
  const int status = RunProgram(host, g);

  if (!platform.FrameFailure().empty()) {
    std::fprintf(stderr, "beatrecall-replay: cannot write frame %s; later frames skipped\n",
                 platform.FrameFailure().c_str());
    return status != 0 ? status : 1;
  }
  return status;
}

}  // namespace br
