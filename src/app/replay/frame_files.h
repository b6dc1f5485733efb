// The images a replay presents, written as numbered files: DIR/000001.png,
// DIR/000002.png, ... After the first file that cannot be written no more are.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace br {

struct Image;

class FrameFiles {
 public:
  // Writes one image to one file; false when it could not.
  using Writer = std::function<bool(const Image&, const std::string& path)>;

  void WriteTo(std::string dir, Writer writer);
  // Counts the image, and writes it when a directory was given.
  void Present(const Image& image);

  uint64_t Presented() const { return presents_; }
  // The first frame file that could not be written, or empty.
  const std::string& Failure() const { return failure_; }

 private:
  std::string dir_;
  Writer writer_;
  uint64_t presents_ = 0;
  std::string failure_;
};

// "DIR/000012.png" for frame 12.
std::string FramePath(const std::string& dir, uint64_t number);

}  // namespace br
