// The game's table of interface colours, entries 1 to 24.
//
// A button colour set is three consecutive entries (normal text, hover text,
// shadow) starting at kButtonColors, kDialogButtonColors or kGameButtonColors.
#pragma once

#include "engine/core/TColor.h"

inline constexpr int kColorTableSize = 24;
inline constexpr int kButtonColors = 1;
inline constexpr int kDialogButtonColors = 7;
inline constexpr int kBodyTextColor = 13;
inline constexpr int kPlayFieldColor = 14;
inline constexpr int kGameButtonColors = 15;
inline constexpr int kArcadeTextColor = 18;
inline constexpr int kHintColor = 20;
inline constexpr int kScoreTextColor = 21;

// Fills the table; called once by the game's start-up, before any screen.
void InitColorTable();
// Entry 1..24; any other number gives transparent black.
const TColor& GetColor(int entry);
