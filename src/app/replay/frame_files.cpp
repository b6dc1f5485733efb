/*
 * An attached image is held until a pump finds it due; Show then counts it and passes it to the
 * writer under a name made from that count.
 */
#include "app/replay/frame_files.h"

#include <cstdio>
#include <utility>

#include "render/image.h"

namespace br {

void FrameFiles::WriteTo(std::string dir, Writer writer) {
  dir_ = std::move(dir);
  writer_ = std::move(writer);
}

void FrameFiles::Attach(const Image& image) { attached_.Attach(image); }

void FrameFiles::Pump() {
  if (const Image* due = attached_.Due()) Show(*due);
}

// Counts before the early return, so Shown is right even with no writer or after a failure. The
// failed path doubles as the flag that stops further writing.
void FrameFiles::Show(const Image& image) {
  ++shown_;
  if (!writer_ || !failure_.empty()) return;
  std::string path = FramePath(dir_, shown_);
  if (!writer_(image, path)) failure_ = std::move(path);
}

// Six digits are a minimum width, so frame 1234567 keeps all seven. An empty dir gives the bare
// name, not a path from the root.
std::string FramePath(const std::string& dir, uint64_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "%06llu.png", static_cast<unsigned long long>(number));
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

}  // namespace br
