// The images a replay's window would show, written as numbered files:
// DIR/000001.png, DIR/000002.png, ... in the order the desktop shows them.
// After the first file that cannot be written no more are.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "render/image.h"

namespace br {

// As the desktop window: the attached image reaches the window at a pump
// (AttachedImage).
class FrameFiles {
 public:
  // Writes one image to one file; false when it could not.
  using Writer = std::function<bool(const Image&, const std::string& path)>;

  void WriteTo(std::string dir, Writer writer);
  void Attach(const Image& image);
  void Pump();

  // How many images the window would have shown.
  uint64_t Shown() const { return shown_; }
  // The first frame file that could not be written, or empty.
  const std::string& Failure() const { return failure_; }

 private:
  void Show(const Image& image);

  std::string dir_;
  Writer writer_;
  AttachedImage attached_;
  uint64_t shown_ = 0;
  std::string failure_;
};

// "DIR/000012.png" for frame 12.
std::string FramePath(const std::string& dir, uint64_t number);

}  // namespace br
