// beatrecall-replay [--trace FILE] [--frames DIR] [--glyphs FILE] SCRIPT|JOURNAL
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/replay/journal_replay.h"
#include "app/record/output_file.h"
#include "app/record/same_file.h"
#include "app/replay/replay.h"
#include "app/replay/script.h"
#include "render/soft/glyph_atlas.h"
#include "render/soft/soft_canvas.h"
#include "store/hiscore_file.h"
#include "base/line_text.h"

namespace {

#ifndef BR_VERSION
#define BR_VERSION "unknown"
#endif

// A journal of a real session goes where the script goes.
constexpr const char* kUsage =
    "usage: beatrecall-replay [--trace FILE] [--frames DIR] [--glyphs FILE] SCRIPT\n"
    "       beatrecall-replay [--trace FILE] [--frames DIR] [--glyphs FILE] JOURNAL\n";

struct RunnerOptions {
  std::string trace_path, frames_dir, glyphs_path;
  bool help = false, version = false;
};

template <std::string RunnerOptions::*field>
std::string TakePath(RunnerOptions& o, std::string_view value) {
  o.*field = value;
  return {};
}
std::string TakeHelp(RunnerOptions& o, std::string_view) {
  o.help = true;
  return {};
}
std::string TakeVersion(RunnerOptions& o, std::string_view) {
  o.version = true;
  return {};
}

constexpr br::CommandLineRow<RunnerOptions> kOptions[] = {
    {"--trace", nullptr, "FILE", "write the trace to FILE instead of standard output",
     TakePath<&RunnerOptions::trace_path>},
    {"--frames", nullptr, "DIR", "write each image the window would show as DIR/000001.png, ...",
     TakePath<&RunnerOptions::frames_dir>},
    {"--glyphs", nullptr, "FILE", "draw the frames with this glyph atlas, not the built-in one",
     TakePath<&RunnerOptions::glyphs_path>},
    {"--help", "-h", nullptr, "print this help and exit", TakeHelp},
    {"--version", "-V", nullptr, "print the version and exit", TakeVersion},
};

std::string HelpText() {
  return "Plays the whole game against a SCRIPT of keys, clock and closing, or again\n"
         "against the JOURNAL that 'beatrecall --record' wrote, and writes its trace.\n\n" +
         br::CommandLineHelp(std::span<const br::CommandLineRow<RunnerOptions>>(kOptions)) +
         "\nA file whose first line begins 'beatrecall-journal' is a journal; anything\n"
         "else is a script. See beatrecall-replay(1).\n";
}

int Fail(const std::string& message) {
  std::fprintf(stderr, "beatrecall-replay: %s\n", br::LineText(message).c_str());
  return 2;
}

// The usage lines first, for a command line that is not the runner's.
int Usage(const std::string& message) {
  std::fputs(kUsage, stderr);
  return Fail(message);
}

// The atlas of the page's glyphs is about 60 KB; a file many times that is
// no atlas, and reading it would only cost time and memory.
constexpr size_t kGlyphAtlasLimit = size_t{16} << 20;

// The glyph atlas at path; none, with the reason, when it cannot be read.
// Only an ordinary file is read: a FIFO nobody writes, a directory or a
// device would hang the runner or throw.
std::optional<br::GlyphAtlas> ReadAtlas(const std::string& path, std::string& error) {
  const std::string name = "glyph atlas '" + path + "'";
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = "cannot read " + name + ": " + std::strerror(errno);
    return std::nullopt;
  }
  struct stat st {};
  std::vector<uint8_t> bytes;
  if (fstat(fd, &st) != 0) {
    error = "cannot read " + name + ": " + std::strerror(errno);
  } else if (!S_ISREG(st.st_mode)) {
    error = "cannot read " + name + ": not an ordinary file";
  } else if (static_cast<uint64_t>(st.st_size) > kGlyphAtlasLimit) {
    error = "cannot read " + name + ": larger than " + std::to_string(kGlyphAtlasLimit) +
            " bytes, so not a glyph atlas";
  } else {
    // Read to the end, but never past the limit: the file may grow meanwhile.
    bytes.resize(kGlyphAtlasLimit + 1);
    size_t got = 0;
    for (;;) {
      const ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        error = "cannot read " + name + ": " + std::strerror(errno);
        break;
      }
      if (n == 0) break;
      got += static_cast<size_t>(n);
      if (got > kGlyphAtlasLimit) {
        error = "cannot read " + name + ": larger than " + std::to_string(kGlyphAtlasLimit) +
                " bytes, so not a glyph atlas";
        break;
      }
    }
    bytes.resize(got);
  }
  close(fd);
  if (!error.empty()) return std::nullopt;
  std::optional<br::GlyphAtlas> atlas = br::GlyphAtlas::FromBytes(bytes, error);
  if (!atlas) error = path + ": " + error;
  return atlas;
}

}  // namespace

int RunnerMain(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string_view> operands;
  RunnerOptions options;
  std::vector<bool> given;
  const std::string bad = br::ReadCommandLine(std::span<const br::CommandLineRow<RunnerOptions>>(kOptions),
                                              std::span<const std::string_view>(args),
                                              {&operands, true}, options, given);
  if (bad.empty() && (options.help || options.version)) {
    if (options.help) {
      std::fputs(kUsage, stdout);
      std::fputs(HelpText().c_str(), stdout);
    } else {
      std::fputs("beatrecall-replay " BR_VERSION "\n", stdout);
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (bad.empty() && operands.size() > 1)
    return Usage("only one script, got '" + std::string(operands[0]) + "' and '" +
                 std::string(operands[1]) + "'");
  if (!bad.empty()) return bad.starts_with("unknown option") ? Usage(bad) : Fail(bad);
  if (operands.empty()) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string script_path(operands[0]);
  const std::string& trace_path = options.trace_path;
  const std::string& frames_dir = options.frames_dir;
  const std::string& glyphs_path = options.glyphs_path;
  const bool have_trace = given[0], have_frames = given[1], have_glyphs = given[2];

  // A bad script or journal writes nothing at all, not even an empty trace
  // file. A journal is checked whole here and read again to replay it.
  const bool journal = br::IsJournalFile(script_path);
  br::Script script;
  br::JournalSummary summary;
  std::string error;
  if (journal ? !br::CheckJournalFile(script_path, summary, error)
              : !br::LoadScript(script_path, script, error))
    return Fail(error);
  if (have_frames && !br::PrepareFramesDir(frames_dir, error)) return Fail(error);
  // With a glyph atlas of its own the game's canvas draws the frames with it;
  // the trace is the same either way.
  std::optional<br::GlyphAtlas> atlas;
  if (have_glyphs && !(atlas = ReadAtlas(glyphs_path, error))) return Fail(error);
  br::CanvasMaker make_canvas = br::MakeFrameCanvas;
  if (atlas)
    make_canvas = [&atlas]() -> std::unique_ptr<br::Canvas> {
      return std::make_unique<br::SoftCanvas>(*atlas);
    };

  // A trace over the script, the journal, the atlas or the list that a
  // script's game saves would destroy it; the default trace is stdout.
  const std::string clash = br::SameFileClash(
      {{"the trace", have_trace ? trace_path : "/dev/stdout", have_trace ? nullptr : "(stdout)"}},
      {{journal ? "the journal" : "the script", script_path},
       {"the glyph atlas", glyphs_path},
       {"the best list", journal ? "" : br::kHiScoreFileName}});
  if (!clash.empty()) return Fail(clash);

  std::FILE* out = stdout;
  if (have_trace) {
    const br::OutputFile file = br::OpenOutputFile(trace_path, "beatrecall-replay", "trace");
    if (file.file == nullptr) return Fail("cannot write trace '" + trace_path + "': " + file.why);
    out = file.file;
    // A long game's trace is tens of megabytes: written in large pieces (the
    // Node runner's every write is a call out to JS).
    // The buffer is given: glibc takes no size without one.
    static char buffer[size_t{1} << 16];
    std::setvbuf(out, buffer, _IOFBF, sizeof buffer);
  }
  // As in the game: a trace that cannot be written (a closed pipe, a
  // file-size limit) costs exit status 1, and the run still goes on to its
  // saves.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  br::FileTrace trace(out);
  int status = journal ? br::RunJournalReplayFile(script_path, summary, trace, frames_dir,
                                                  make_canvas)
                       : br::RunReplay(script, trace, frames_dir, br::Drawing::ForFramesOnly,
                                       make_canvas);

  const bool write_failed = std::ferror(out) != 0;
  const bool close_failed = (out == stdout ? std::fflush(out) : std::fclose(out)) != 0;
  if (write_failed || close_failed) {
    std::fprintf(stderr, "beatrecall-replay: cannot write trace '%s'\n",
                 have_trace ? br::LineText(trace_path).c_str() : "(stdout)");
    if (status == 0) status = 1;
  }
  return status;
}

// Whatever fails unforeseen (memory) ends the run with one line, not an abort.
int main(int argc, char** argv) {
  try {
    return RunnerMain(argc, argv);
  } catch (const std::exception& e) {
    return Fail(std::string("stopped: ") + e.what());
  }
}
