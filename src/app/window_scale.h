// How many times larger the window shows the 300 x 150 picture: shared by the
// command line, which reads it, and the desktop platform, which applies it.
#pragma once

namespace br {

inline constexpr int kAutoScale = 0;  // the largest scale that fits the display
inline constexpr int kMaxScale = 8;

}  // namespace br
