// The interface scale: a texture of w texels covers (int)(w * kArtScale)
// screen pixels. Shared by the widgets' hit areas and drawing.
#pragma once

#include <memory>

#include "game/playdraw/GameDrawing.h"

class TTexture;

// (int)(texels * kArtScale).
inline int ScaledPixels(float texels) {
  return static_cast<int>(texels * kArtScale);
}

// The texture's width and height in texels; 0 for a null texture.
int TextureWidth(const std::shared_ptr<TTexture>& texture);
int TextureHeight(const std::shared_ptr<TTexture>& texture);

// Inclusive rectangle test: left <= px <= right and top <= py <= bottom.
inline bool InsideInclusive(int px, int py, int left, int top, int right, int bottom) {
  return px >= left && px <= right && py >= top && py <= bottom;
}
