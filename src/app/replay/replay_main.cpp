// beatrecall-replay [--trace FILE] [--frames DIR] SCRIPT|JOURNAL
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "app/replay/journal_replay.h"
#include "app/replay/replay.h"
#include "app/replay/script.h"

namespace {

#ifndef BR_VERSION
#define BR_VERSION "unknown"
#endif

// A journal of a real session goes where the script goes.
constexpr const char* kUsage =
    "usage: beatrecall-replay [--trace FILE] [--frames DIR] SCRIPT\n"
    "       beatrecall-replay [--trace FILE] [--frames DIR] JOURNAL\n";

constexpr const char* kHelp =
    "Plays the whole game against a SCRIPT of keys, clock and closing, or again\n"
    "against the JOURNAL that 'beatrecall --record' wrote, and writes its trace.\n\n"
    "  --trace FILE   write the trace to FILE instead of standard output\n"
    "  --frames DIR   write each image the window would show as DIR/000001.png, ...\n"
    "  -h, --help     print this help and exit\n"
    "  -V, --version  print the version and exit\n\n"
    "A file whose first line begins 'beatrecall-journal' is a journal; anything\n"
    "else is a script. See beatrecall-replay(1).\n";

int Fail(const std::string& message) {
  std::fprintf(stderr, "beatrecall-replay: %s\n", message.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string trace_path, frames_dir, script_path;
  bool have_trace = false, have_frames = false, have_script = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "-h" || arg == "--help" || arg == "-V" || arg == "--version") {
      if (arg == "-h" || arg == "--help") {
        std::fputs(kUsage, stdout);
        std::fputs(kHelp, stdout);
      } else {
        std::fputs("beatrecall-replay " BR_VERSION "\n", stdout);
      }
      return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (arg == "--trace" || arg == "--frames") {
      bool& seen = arg == "--trace" ? have_trace : have_frames;
      if (seen) return Fail(std::string(arg) + " given twice");
      if (i + 1 >= argc || argv[i + 1][0] == '\0') return Fail(std::string(arg) + " needs a value");
      (arg == "--trace" ? trace_path : frames_dir) = argv[++i];
      seen = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      std::fputs(kUsage, stderr);
      return Fail("unknown option '" + std::string(arg) + "'");
    } else if (have_script) {
      std::fputs(kUsage, stderr);
      return Fail("only one script, got '" + script_path + "' and '" + std::string(arg) + "'");
    } else {
      script_path = arg;
      have_script = true;
    }
  }
  if (!have_script) {
    std::fputs(kUsage, stderr);
    return 2;
  }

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

  std::FILE* out = stdout;
  if (have_trace) {
    out = std::fopen(trace_path.c_str(), "wb");
    if (out == nullptr)
      return Fail("cannot write trace '" + trace_path + "': " + std::strerror(errno));
  }
  br::FileTrace trace(out);
  int status = journal ? br::RunJournalReplayFile(script_path, summary, trace, frames_dir)
                       : br::RunReplay(script, trace, frames_dir);

  const bool write_failed = std::ferror(out) != 0;
  const bool close_failed = (out == stdout ? std::fflush(out) : std::fclose(out)) != 0;
  if (write_failed || close_failed) {
    std::fprintf(stderr, "beatrecall-replay: cannot write trace '%s'\n",
                 have_trace ? trace_path.c_str() : "(stdout)");
    if (status == 0) status = 1;
  }
  return status;
}
