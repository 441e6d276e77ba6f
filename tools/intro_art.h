// SPDX-License-Identifier: MIT
// The pictures shown before each level, and the one after the last level. They tell in words
// which level comes, what is special about it and which keys steer. The game tints them
// 63/256 towards a pale gradient, so all their text is dark.
#pragma once

#include <QImage>

namespace art {

// Intro picture 0 to 4 (before level 0 to 4) or 5 (every level cleared), 420 x 416.
QImage drawIntro(int index);

}  // namespace art
