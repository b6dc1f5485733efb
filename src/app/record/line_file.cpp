/*
 * Writes lines through a 64 KiB stdio buffer and flushes them about once a second. Line flushes
 * when a second has passed since the last flush, and a thread started by the constructor does the
 * same while no line comes; mutex_ keeps the two apart. Close stops that thread first and then
 * closes the file. After the first failure failed_ stays set and further lines are dropped.
 */
#include "app/record/line_file.h"

#include <cerrno>
#include <cstring>

#include "app/record/output_file.h"
#include "base/line_text.h"

namespace br {
namespace {

constexpr std::chrono::milliseconds kFlushEvery{1000};
// How often the flusher looks; a line waits at most kFlushEvery plus this.
constexpr std::chrono::milliseconds kFlusherLooks{200};
constexpr size_t kBufferBytes = 64 * 1024;

}  // namespace

std::unique_ptr<LineFile> LineFile::Create(const std::string& path, std::string what,
                                           std::string& error) {
  const OutputFile out = OpenOutputFile(path, "beatrecall", what);
  std::FILE* file = out.file;
  if (file == nullptr) {
    error = "cannot write the " + what + " '" + path + "': " + out.why;
    return nullptr;
  }
  // Must come before the first write, as stdio requires.
  std::setvbuf(file, nullptr, _IOFBF, kBufferBytes);
  return std::unique_ptr<LineFile>(new LineFile(file, path, std::move(what)));
}

LineFile::LineFile(std::FILE* file, std::string path, std::string what)
    : file_(file), path_(std::move(path)), what_(std::move(what)) {
#ifndef __EMSCRIPTEN__
  flusher_ = std::thread([this] { FlushLater(); });
#endif
  // The page has no threads; its files live in its memory, and it flushes
  // them itself before it reads them.
}

LineFile::~LineFile() { Close(); }

void LineFile::Line(std::string_view line) {
  const std::lock_guard<std::mutex> hold(mutex_);
  if (failed_ || file_ == nullptr) return;
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() ||
      std::fputc('\n', file_) == EOF) {
    Fail(errno);
    return;
  }
  unflushed_ = true;
  FlushWhenDue();
}

void LineFile::FlushWhenDue() {
  const auto now = std::chrono::steady_clock::now();
  if (!unflushed_ || now - flushed_ < kFlushEvery) return;
  flushed_ = now;
  unflushed_ = false;
  if (std::fflush(file_) != 0) Fail(errno);
}

// The game may write nothing for long stretches; this flushes what is left.
void LineFile::FlushLater() {
  std::unique_lock<std::mutex> hold(mutex_);
  while (!closing_) {
    // The wait lets go of the mutex, so Line is held up only while a flush runs.
    wake_.wait_for(hold, kFlusherLooks);
    if (!closing_ && !failed_ && file_ != nullptr) FlushWhenDue();
  }
}

bool LineFile::Close() {
  {
    // Set under the mutex, so FlushLater cannot miss it between its test and its wait. Unlocked
    // before the join, which would otherwise wait forever for a flusher that needs the mutex to
    // finish.
    const std::lock_guard<std::mutex> hold(mutex_);
    closing_ = true;
  }
  wake_.notify_all();
  if (flusher_.joinable()) flusher_.join();
  if (file_ == nullptr) return !failed_;
  // errno is kept at once because fclose may overwrite it; the file is closed even after a failed
  // flush.
  const int flushed = std::fflush(file_) == 0 ? 0 : errno;
  const int closed = std::fclose(file_) == 0 ? 0 : errno;
  file_ = nullptr;
  if (!failed_ && (flushed != 0 || closed != 0)) Fail(flushed != 0 ? flushed : closed);
  return !failed_;
}

void LineFile::Fail(int error) {
  if (failed_) return;
  failed_ = true;
  std::fprintf(stderr, "beatrecall: cannot write the %s '%s': %s; the rest of it is lost\n",
               what_.c_str(), LineText(path_).c_str(), std::strerror(error != 0 ? error : EIO));
}

}  // namespace br
