// Texts of the screens and dialogs in the centred game font, laid out in a box.
#pragma once

#include "engine/core/TColor.h"
#include "engine/core/TString.h"

// Lays `text` (markup) out centred in a width x height box with its top left
// at (x, y) and draws it at `scale`, lines moved by `spacing` pixels. Draws
// nothing while the game fonts are not loaded. The text is markup: callers
// pass only the game's own texts.
void DrawCentredText(const TString& text, int x, int y, int width, int height, float scale, int spacing,
                     const TColor& colour);

// The height in pixels of `text` (markup) laid out centred `width` pixels wide
// at scale 1; 0 while the game fonts are not loaded.
int CentredTextHeight(const TString& text, int width);
