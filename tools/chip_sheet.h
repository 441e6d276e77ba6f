// SPDX-License-Identifier: MIT
// The character-chip sheet: a mask and an image cell for the paddle, the blocks and the ball.
#pragma once

#include <QImage>

namespace art {

constexpr int chipSheetWidth = 192;
constexpr int chipSheetHeight = 32;

// The sheet in true colour. Each mask cell holds the sprite's colours where it is opaque and
// white elsewhere; its image cell, 32 pels to the right, the same colours and black elsewhere.
// No opaque pel is pure white, so white in a mask always means "see through".
QImage drawChipSheet();

}  // namespace art
