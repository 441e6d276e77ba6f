// SPDX-License-Identifier: MIT
// The title and ending pictures, designed around the texts the game draws on them.
#pragma once

#include <QImage>

namespace art {

// The title: the game writes its name at the left of the bronze plate across the middle
// (baselines 208 and 224 from the bottom, black then white 16 pels up and right).
QImage drawTitle();

// The ending: the game writes its two score lines as a first copy (white or black) on a
// mid-tone ribbon and a second copy (grey or white) 16 pels up and right on the dark ground,
// at baselines 104/120 and 208/224 from the bottom.
QImage drawEnding();

}  // namespace art
