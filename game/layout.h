// SPDX-License-Identifier: MIT
// The game's fixed layout, text fonts and colours, and the counts the screens are made for: one
// place for the game, the art and screenshot tools, the benchmarks and the tests. All
// coordinates are client pels with the origin at the lower left; nothing here needs the platform.
#pragma once

#include <cstdint>

namespace layout {

// Counts: levels, status panel lines, letters of a high-score name.
inline constexpr int levelCount = 5;
inline constexpr int panelLines = 4;
inline constexpr int maxNameLength = 8;

// The text font: face, height and average character width; the grid labels' smaller size.
inline constexpr const char* fontFace = "Tms Rmn";
inline constexpr int fontHeight = 20;
inline constexpr int fontWidth = 7;
inline constexpr int smallFontHeight = 16;
inline constexpr int smallFontWidth = 5;

// Colour indexes (the drawing service's CLR_PALEGRAY, CLR_BLACK, CLR_WHITE, CLR_DARKGRAY).
inline constexpr std::int32_t paperColour = 15;
inline constexpr std::int32_t textColour = -1;
inline constexpr std::int32_t frameLightColour = -2;
inline constexpr std::int32_t frameDarkColour = 8;

// One chip cell; also the x distance between a sprite's mask and its image in the chip sheet.
inline constexpr int chipSize = 32;
// The play area: 8 x 12 chips.
inline constexpr int playAreaLeft = 16;
inline constexpr int playAreaBottom = 16;
inline constexpr int playAreaWidth = chipSize * 8;
inline constexpr int playAreaHeight = chipSize * 12;
// The status panel right of it: four lines of one and a half text heights.
inline constexpr int panelLeft = playAreaLeft + playAreaWidth + 16;
inline constexpr int panelBottom = 16;
inline constexpr int panelLineHeight = fontHeight * 3 / 2;
inline constexpr int panelWidth = fontWidth * 12 + 32;
inline constexpr int panelHeight = panelLines * panelLineHeight;
// The whole client area, 420 x 416.
inline constexpr int screenWidth = panelLeft + panelWidth + 16;
inline constexpr int screenHeight = playAreaBottom + playAreaHeight + 16;
// The name entry's character grid, its title and the name being typed.
inline constexpr int gridLeft = playAreaLeft;
inline constexpr int gridTop = chipSize * 11 + playAreaBottom;
inline constexpr int gridCellWidth = chipSize;
inline constexpr int gridCellHeight = chipSize;
inline constexpr int gridColumns = (screenWidth - gridLeft) / gridCellWidth;
inline constexpr int entryTitleX = fontWidth;
// A quarter of the width, not of the height.
inline constexpr int entryTitleY = screenWidth / 4;
inline constexpr int entryNameX = fontWidth;
inline constexpr int entryNameY = 16;

// The texts drawn twice (the title's name, the ending's lines): a first copy at x 8 on its
// baseline, then a second one 16 pels right and 16 up, over it.
inline constexpr int twiceDrawnFirstX = 8;
inline constexpr int twiceDrawnSecondRight = 16;
inline constexpr int twiceDrawnSecondUp = 16;

// The game's tick: timer 1 every 40 ms, four model steps each; a replay's clock keeps the pace.
inline constexpr int tickMilliseconds = 40;

// The screens' tints, colours as 0xRRGGBB and strengths out of 256. An intro's picture lies under
// 63/256 of a gradient from pink to white, a level's under 207/256 of its own tint (initial.txt's).
inline constexpr std::int32_t introTintFrom = 0xef7faf;
inline constexpr std::int32_t introTintTo = 0xffffff;
inline constexpr std::int32_t introTintFlags = 1;
inline constexpr std::int32_t introTintStrength = 63;
inline constexpr std::int32_t levelTintStrength = 207;
// The gradients that stand in for a picture that did not load: the title's and the intros' green
// to black, the ending's brown to red.
inline constexpr std::int32_t missingPictureFrom = 0x00ff00;
inline constexpr std::int32_t missingPictureTo = 0x000000;
inline constexpr std::int32_t missingPictureFlags = 1;
inline constexpr std::int32_t missingEndingFrom = 0x773322;
inline constexpr std::int32_t missingEndingTo = 0xff0000;
inline constexpr std::int32_t missingEndingFlags = 0;

static_assert(screenWidth == 420 && screenHeight == 416, "the client area the frame is fitted to");
static_assert(gridColumns == 12 && entryTitleY == 105);

}  // namespace layout
