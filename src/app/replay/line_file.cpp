/*
 * Writes lines through a 64 KiB stdio buffer, flushing when a line arrives a second or more after
 * the last flush. Failures after the opening meet in Fail, which reports only the first; its flag
 * makes Line drop what follows and Close return false.
 */
#include "app/replay/line_file.h"

#include <cerrno>
#include <cstring>

namespace br {
namespace {

constexpr std::chrono::milliseconds kFlushEvery{1000};
constexpr size_t kBufferBytes = 64 * 1024;

}  // namespace

std::unique_ptr<LineFile> LineFile::Create(const std::string& path, std::string what,
                                           std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    error = "cannot write the " + what + " '" + path + "': " + std::strerror(errno);
    return nullptr;
  }
  std::setvbuf(file, nullptr, _IOFBF, kBufferBytes);
  return std::unique_ptr<LineFile>(new LineFile(file, path, std::move(what)));
}

LineFile::LineFile(std::FILE* file, std::string path, std::string what)
    : file_(file), path_(std::move(path)), what_(std::move(what)) {}

LineFile::~LineFile() { Close(); }

void LineFile::Line(std::string_view line) {
  if (failed_ || file_ == nullptr) return;
  if (std::fwrite(line.data(), 1, line.size(), file_) != line.size() ||
      std::fputc('\n', file_) == EOF) {
    Fail(errno);
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  // After a flush at 5.0 s, a line at 5.4 s stays in the buffer and one at 6.0 s flushes both.
  if (now - flushed_ < kFlushEvery) return;
  flushed_ = now;
  if (std::fflush(file_) != 0) Fail(errno);
}

bool LineFile::Close() {
  if (file_ == nullptr) return !failed_;
  // Each errno is taken right after its own call, since fclose may overwrite it. The close follows
  // even a failed flush, to release the stream.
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
               what_.c_str(), path_.c_str(), std::strerror(error != 0 ? error : EIO));
}

}  // namespace br
