// A busy play-screen frame: clear, lane, grid, notes, hit mark with a wide
// flash, gauge and a dozen texts; the frame number moves the grid and
// changes the numbers.
#pragma once

#include <string>
#include <utility>

#include "render/canvas.h"
#include "render/palette.h"

namespace br {

inline void DrawBusyFrame(Canvas& c, int frame) {
  c.StretchClear(300);
  c.SetFillMode(FillMode::Solid);
  c.SetPenWidth(2);
  c.DrawBox(-1, 60, 300, 110);
  c.SetPenWidth(1);
  for (int j = 0; j < 7; ++j) {
    const float x = 50 - (frame % 51) + j * 51.0f;
    c.DrawLine(x, 40, x, 130);
    c.DrawCircle(x, 85, j % 2 != 0 ? 15 : 7.5f);
  }
  c.DrawText("入力せよ", 180, 70, 12, 24);
  c.SetFillMode(FillMode::Transparent);
  for (int i = 0; i <= 12; ++i) {
    c.DrawCircle(50, 85, 15.0f + i, Colour::Palette(14));
    c.DrawCircle(50, 85, 16.0f + i, Colour::Palette(14));
  }
  for (const auto& [x, y] : {std::pair{48, 85}, {52, 85}, {50, 83}, {50, 87}})
    c.DrawCircle(x, y, 15, Colour::Palette(15));
  for (const auto& [x, y] : {std::pair{49, 85}, {51, 85}, {50, 84}, {50, 86}, {50, 85}})
    c.DrawCircle(x, y, 15);
  c.FillBox(150, 5, 150 + 333 / 480.0f * 100, 20, Colour::FromRgb(kGaugeColour));
  c.DrawBox(150, 5, 250, 20);
  for (int slot = 0; slot < 4; ++slot) {
    c.DrawText("Great!     ", 29, 29 + slot, 15, 12);
    c.DrawText("Great!     ", 30, 30 + slot, 9, 12);
  }
  const std::string combo = std::to_string(frame % 40) + " Combo!";
  c.DrawText(combo, 6, 5, 15, 12);
  c.DrawText(combo, 5, 5, 12, 12);
  const std::string score = std::to_string(1000 * (frame % 200));
  c.DrawText(score, 200, 4, 15, 22);
  c.DrawText(score, 201, 5, 0, 22);
  c.DrawText("Lv.3", 100, 5, 0, 12);
}

}  // namespace br
