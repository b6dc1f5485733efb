/*
 * Runs the program over a given platform and turns what happens to its frames into an exit status.
 * RunReplay makes the frames directory ready, runs a script through RunTraced, then lets
 * StatusAfterFrames settle the status.
 */
#include "app/replay/replay.h"

#include <filesystem>
#include <system_error>

#include "app/record/program_run.h"
#include "app/replay/scripted_platform.h"
#include "base/line_text.h"

namespace br {

// One write a line: the stream's lock is taken once, not twice.
void FileTrace::Line(std::string_view line) {
  line_.assign(line);
  line_.push_back('\n');
  std::fwrite(line_.data(), 1, line_.size(), out_);
}

bool PrepareFramesDir(const std::string& dir, std::string& error) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(dir, ec);
  // A directory that already exists is no error here, so a run can reuse one.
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

bool FramesDirReady(const std::string& frames_dir) {
  if (frames_dir.empty()) return true;
  std::string error;
  if (PrepareFramesDir(frames_dir, error)) return true;
  std::fprintf(stderr, "beatrecall-replay: %s\n", LineText(error).c_str());
  return false;
}

int StatusAfterFrames(int status, const std::string& frame_failure) {
  if (frame_failure.empty()) return status;
  std::fprintf(stderr, "beatrecall-replay: cannot write frame %s; later frames skipped\n",
               LineText(frame_failure).c_str());
  // A status that is already nonzero is kept: 2 stays 2, while 0 becomes 1.
  return status != 0 ? status : 1;
}

int RunTraced(Platform& platform, Trace& trace, bool draw, const CanvasMaker& make_canvas) {
  // Declared before the run, so that the canvas is destroyed after it.
  ReplayCanvas canvas(draw, make_canvas);
  ProgramRun run(platform, canvas.Get(), nullptr, nullptr, &trace);
  return run.Run();
}

int RunReplay(const Script& script, Trace& trace, const std::string& frames_dir,
              Drawing drawing, const CanvasMaker& make_canvas) {
  if (!FramesDirReady(frames_dir)) return 2;
  ScriptedPlatform platform(script);
  // Has to be set before the run starts, or the first images would not be written.
  if (!frames_dir.empty()) platform.WriteFramesTo(frames_dir, WriteFrameFile);
  const int status =
      RunTraced(platform, trace, !frames_dir.empty() || drawing == Drawing::Always, make_canvas);
  return StatusAfterFrames(status, platform.FrameFailure());
}

}  // namespace br
