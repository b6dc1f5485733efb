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

struct Image {
  static constexpr int kWidth = 300;
  static constexpr int kHeight = 150;

  // 0x00RRGGBB per pixel, row after row (Cairo's RGB24 layout, stride 1200).
  std::vector<uint32_t> pixels = std::vector<uint32_t>(kWidth * kHeight);
  // Bumped by every drawing operation, so the window knows it is out of date.
  uint64_t version = 0;

  Rgb At(int x, int y) const {
    uint32_t p = pixels[static_cast<size_t>(y) * kWidth + x];
    return {static_cast<uint8_t>(p >> 16), static_cast<uint8_t>(p >> 8),
            static_cast<uint8_t>(p)};
  }
};

}  // namespace br
