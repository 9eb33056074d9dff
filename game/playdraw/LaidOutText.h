// The one way the game draws a laid-out text into a box, so that a check can
// watch every text as it is drawn: the layout (its text, font and box), where
// it is drawn, at what scale and line spacing, and the viewport around it.
#pragma once

#include <functional>
#include <memory>

#include "engine/core/TRect.h"

class TTexture;
class TTextLayout;

struct LaidOutTextDraw {
  const TTextLayout* layout = nullptr;
  TRect rect;      // the rectangle passed to the layout's Draw, viewport coordinates
  TRect viewport;  // the renderer's viewport at the time (screen pixels)
  float scale = 1.0f;
  int spacing = 0;
  bool toTexture = false;  // drawn into a texture, not onto the screen
};

// Draws `layout` as TTextLayout::Draw does, telling the watcher first.
void DrawLaidOutText(const TTextLayout& layout, const TRect& rect, float scale, int spacing, float alpha,
                     const std::shared_ptr<TTexture>& target = nullptr);

// The function told of every text drawn from now on; an empty one stops it.
// Main thread only.
void WatchLaidOutTexts(std::function<void(const LaidOutTextDraw&)> watcher);
