// The colours the play draws its texts and tints with: the play's entries of
// the game's colour table, until the front end's table exists to read them from.
#pragma once

#include "engine/core/TColor.h"

inline TColor ColourBytes(int r, int g, int b) {
  return TColor(r / 255.0f, g / 255.0f, b / 255.0f, 1);
}

inline const TColor kHudTextColour = ColourBytes(255, 255, 255);
inline const TColor kTitleColour = ColourBytes(251, 203, 11);
inline const TColor kFireColour = ColourBytes(251, 203, 11);
inline const TColor kBonusTextColour = ColourBytes(255, 255, 255);
inline const TColor kHintColour = ColourBytes(188, 58, 0);
// The pale rim round a hint's words, so they read on the dark pictures of the
// board (a black hole, a teleport, a wall) as on its light stone.
inline const TColor kHintRimColour = ColourBytes(255, 240, 212);
inline const TColor kPopupColour = ColourBytes(150, 150, 150);
// The brown of the panel's own words (pause, try again, game over).
inline const TColor kPanelTextColour = ColourBytes(115, 54, 15);
