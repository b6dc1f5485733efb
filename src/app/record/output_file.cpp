#include "app/record/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

#include "base/line_text.h"

namespace br {
namespace {

constexpr std::chrono::milliseconds kReaderPoll{10};

int OpenWithoutBlocking(const std::string& path) {
  for (;;) {
    const int fd =
        open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}

}  // namespace

OutputFile OpenOutputFile(const std::string& path, std::string_view program,
                          std::string_view what) {
  OutputFile out;
  int fd = OpenWithoutBlocking(path);
  int error = fd < 0 ? errno : 0;
  // ENXIO: a FIFO that nobody has open for reading (yet: `game --trace f & cat f`).
  if (error == ENXIO) {
    std::fprintf(stderr,
                 "%.*s: the %.*s '%s' is a FIFO with no reader; waiting %lld seconds for one\n",
                 static_cast<int>(program.size()), program.data(), static_cast<int>(what.size()),
                 what.data(), LineText(path).c_str(), static_cast<long long>(kFifoReaderWait.count()));
    const auto give_up = std::chrono::steady_clock::now() + kFifoReaderWait;
    while (error == ENXIO && std::chrono::steady_clock::now() < give_up) {
      std::this_thread::sleep_for(kReaderPoll);
      fd = OpenWithoutBlocking(path);
      error = fd < 0 ? errno : 0;
    }
    if (error == ENXIO) {
      out.why = "no reader opened the FIFO within " + std::to_string(kFifoReaderWait.count()) +
                " seconds";
      return out;
    }
  }
  if (fd < 0) {
    out.why = std::strerror(error);
    return out;
  }
  // Only the open must not block: once a reader is there, writes wait for
  // it as they would for any pipe.
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 ||
      (out.file = fdopen(fd, "wb")) == nullptr) {
    out.why = std::strerror(errno);
    close(fd);
  }
  return out;
}

}  // namespace br
