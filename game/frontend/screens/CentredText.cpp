/*
 * Draws and measures text through one shared font layout. That layout keeps its last text and
 * size, so both functions set these on each call; without the font nothing is drawn and the height
 * is 0.
 */
#include "game/frontend/screens/CentredText.h"

#include "engine/core/TRect.h"
#include "game/playdraw/GameResources.h"
#include "game/playdraw/LaidOutText.h"
#include "ui/text/TTextLayout.h"

void DrawCentredText(const TString& text, int x, int y, int width, int height, float scale, int spacing,
                     const TColor& colour) {
  TTextLayout* layout = gRes.fonts[kFontCentred].get();
  if (!layout) return;
  layout->SetText(text);
  layout->SetColor(colour);
  layout->SetSize(width, height);
  DrawLaidOutText(*layout, TRect(x, y, x + width, y + height), scale, spacing, 1, nullptr);
}

// Takes no scale, so the height is that of unscaled text.
int CentredTextHeight(const TString& text, int width) {
  TTextLayout* layout = gRes.fonts[kFontCentred].get();
  if (!layout) return 0;
  layout->SetSize(width, 600);
  layout->SetText(text);
  return layout->GetTotalHeight();
}
