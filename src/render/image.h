// The persistent 300 x 150 image behind the window.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace br {

struct Rgb {
  uint8_t r, g, b;
  bool operator==(const Rgb&) const = default;
};

// Drawing that a canvas has put off until the picture is looked at
// (SkippingCanvas): Settle paints it.
class PendingDrawing {
 public:
  virtual void Settle() = 0;

 protected:
  ~PendingDrawing() = default;
};

struct Image {
  static constexpr int kWidth = 300;
  static constexpr int kHeight = 150;

  // 0x00RRGGBB per pixel, row after row (Cairo's RGB24 layout, stride 1200).
  std::vector<uint32_t> pixels = std::vector<uint32_t>(kWidth * kHeight);
  // Bumped by every drawing operation, so the window knows it is out of date.
  uint64_t version = 0;
  // Bumped by Canvas::Present: the screen meant this picture to be seen.
  uint64_t presents = 0;

  // The canvas with drawing put off, if any. Not part of the picture: a copy
  // of the image has none.
  struct PendingHook {
    PendingDrawing* to = nullptr;
    PendingHook() = default;
    PendingHook(const PendingHook&) {}
    PendingHook& operator=(const PendingHook&) { return *this; }
  };
  mutable PendingHook pending;

  // Paints what a canvas has put off, so that the pixels are the picture.
  void Settle() const {
    if (pending.to != nullptr) pending.to->Settle();
  }

  Rgb At(int x, int y) const {
    uint32_t p = pixels[static_cast<size_t>(y) * kWidth + x];
    return {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
            static_cast<uint8_t>(p)};
  }
};

// The attached image as a window shows it: at a pump, the first one after it
// is attached and every one where it changed since it was last shown. Shared
// by the desktop window, the page and a replay's frame files.
class AttachedImage {
 public:
  void Attach(const Image& image) {
    image_ = &image;
    shown_ = false;
  }
  const Image* Get() const { return image_; }

  // At a pump: the image to show now, or null when the window shows it
  // already (`repaint`: the window has lost its picture). Counts it shown.
  const Image* Due(bool repaint = false) {
    if (image_ != nullptr) image_->Settle();
    if (image_ == nullptr || (shown_ && !repaint && image_->version == version_)) return nullptr;
    presented_ = image_->presents != presents_;
    shown_ = true;
    version_ = image_->version;
    presents_ = image_->presents;
    return image_;
  }
  // Whether the screen presented the image that Due last gave since the one
  // before.
  bool Presented() const { return presented_; }

 private:
  const Image* image_ = nullptr;
  bool shown_ = false;
  bool presented_ = false;
  uint64_t version_ = 0;
  uint64_t presents_ = 0;
};

}  // namespace br
