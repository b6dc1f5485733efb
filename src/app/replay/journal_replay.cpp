/*
 * Tells a journal from a script by its first bytes and takes it through two passes, check and
 * playback. Each step opens the path afresh and closes it on return, so no file position carries
 * over. The summary that the check fills goes on to the playback, so CheckJournalFile has to
 * succeed first.
 */
#include "app/replay/journal_replay.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

#include "app/replay/journal_platform.h"
#include "app/replay/replay.h"
#include "base/line_text.h"

namespace br {
namespace {

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

File Open(const std::string& path, std::string& error) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) error = "cannot read journal '" + path + "': " + std::strerror(errno);
  return file;
}

}  // namespace

bool IsJournalFile(const std::string& path) {
  std::error_code ec;
  // Asked before the open, so that a FIFO, which could block there, or a directory simply counts
  // as no journal.
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  std::string error;
  const File file = Open(path, error);
  if (!file) return false;
  constexpr std::string_view kMark = "beatrecall-journal";
  char start[kMark.size()];
  // A file shorter than the mark's 18 bytes gives a short read and so is no journal.
  return std::fread(start, 1, sizeof start, file.get()) == sizeof start &&
         std::string_view(start, sizeof start) == kMark;
}

bool CheckJournalFile(const std::string& path, JournalSummary& summary, std::string& error) {
  const File file = Open(path, error);
  if (!file) return false;
  JournalLines lines(file.get());
  return CheckJournal(lines, path, summary, error);
}

namespace {

// Plays back a checked journal, from its first line.
int RunJournalReplay(JournalLines& lines, std::string_view name, const JournalSummary& summary,
                     Trace& trace, const std::string& frames_dir,
                     const CanvasMaker& make_canvas) {
  if (!FramesDirReady(frames_dir)) return 2;
  // Stands outside the try, so that its frame failure can still be asked for after a stop.
  JournalPlatform platform(lines, std::string(name), summary);
  if (!frames_dir.empty()) platform.WriteFramesTo(frames_dir, WriteFrameFile);
  int status = 0;
  try {
    status = RunTraced(platform, trace, !frames_dir.empty(), make_canvas);
    // A JournalStop thrown by the run skips this call, and the stop's own status becomes the
    // result.
    platform.Finish();
  } catch (const JournalStop& stop) {
    std::fprintf(stderr, "beatrecall-replay: %s\n", LineText(stop.message).c_str());
    status = stop.status;
  }
  return StatusAfterFrames(status, platform.FrameFailure());
}

}  // namespace

int RunJournalReplayFile(const std::string& path, const JournalSummary& summary, Trace& trace,
                         const std::string& frames_dir, const CanvasMaker& make_canvas) {
  std::string error;
  const File file = Open(path, error);
  if (!file) {
    std::fprintf(stderr, "beatrecall-replay: %s\n", LineText(error).c_str());
    return 2;
  }
  JournalLines lines(file.get());
  return RunJournalReplay(lines, path, summary, trace, frames_dir, make_canvas);
}

}  // namespace br
