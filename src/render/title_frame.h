// One frame of the title screen: the title, the menu with its cursor, and
// the best list of the mode under the cursor.
#pragma once

#include <cstdint>

#include "render/canvas.h"
#include "store/hiscore_table.h"

namespace br {

void DrawTitleFrame(Canvas& c, const HiScoreTable& hi, uint8_t ModeIndex);

}  // namespace br
