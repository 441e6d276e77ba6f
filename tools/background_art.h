// SPDX-License-Identifier: MIT
// The five level backgrounds. The game blends 207/256 of the level's gradient into them, so
// they work as light and dark patterns: calm in the play area, dark under the status panel
// (white text goes there), a wall texture and the level's emblem around them.
#pragma once

#include <QImage>

namespace art {

// Background of level type 0 to 4, 420 x 416, in true colour.
QImage drawBackground(int levelType);

}  // namespace art
