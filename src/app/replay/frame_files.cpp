#include "app/replay/frame_files.h"

#include <cstdio>
#include <utility>

namespace br {

void FrameFiles::WriteTo(std::string dir, Writer writer) {
  dir_ = std::move(dir);
  writer_ = std::move(writer);
}

void FrameFiles::Present(const Image& image) {
  ++presents_;
  if (!writer_ || !failure_.empty()) return;
  std::string path = FramePath(dir_, presents_);
  if (!writer_(image, path)) failure_ = std::move(path);
}

std::string FramePath(const std::string& dir, uint64_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "%06llu.png", static_cast<unsigned long long>(number));
  if (dir.empty() || dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

}  // namespace br
