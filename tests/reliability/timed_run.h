// A replay wired as beatrecall-replay wires it, with the trace lines handed
// on together with the scripted time at which the game made them.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "app/record/program_run.h"
#include "app/replay/scripted_platform.h"
#include "game/trace.h"
#include "render/cairo/cairo_canvas.h"

namespace br::reliability {

using TimedLine = std::function<void(std::string_view line, uint64_t elapsed_ms)>;

// Runs the program once against the script, drawn; returns its exit status.
inline int RunTimed(const Script& script, const TimedLine& on_line) {
  struct Timed final : Trace {
    const TimedLine& out;
    const ScriptedPlatform* clock = nullptr;
    explicit Timed(const TimedLine& o) : out(o) {}
    void Line(std::string_view line) override { out(line, clock ? clock->Elapsed() : 0); }
  } trace(on_line);
  ScriptedPlatform platform(script);
  trace.clock = &platform;
  CairoCanvas cairo;
  ProgramRun run(platform, cairo, nullptr, nullptr, &trace);
  return run.Run();
}

}  // namespace br::reliability
