/*
 * Moves one bird along a straight line and picks its wing frame; the owner calls Update once a
 * tick and removes the bird when done is set.
 */
#include "game/frontend/screens/MenuSprite.h"

#include <cmath>
#include <numbers>

#include "engine/texture/TTexture.h"
#include "game/playdraw/GameDrawing.h"

MenuSprite::MenuSprite(int fromX_, int fromY_, int toX_, int toY_, std::shared_ptr<TTexture> texture_)
    : x(fromX_),
      y(fromY_),
      fromX(fromX_),
      fromY(fromY_),
      toX(toX_),
      toY(toY_),
      angle(0),
      texture(std::move(texture_)) {
  // A vertical flight has no slope; the menu's birds always cross the sky.
  if (toX != fromX) angle = std::atan(static_cast<float>(toY - fromY) / static_cast<float>(toX - fromX));
  // The arctangent gives only the slope. From (50, 200) to (750, 300) it is about 0.14, and the
  // half turn makes it 3.28.
  if (fromX < toX) angle += std::numbers::pi_v<float>;
}

void MenuSprite::Update() {
  if (progress < 1) {
    progress += kProgressStep;
    if (progress >= 1) {
      progress = 1;
      done = true;
    }
  }
  // Worked out from the end points each time, so rounding never builds up.
  x = static_cast<int>(static_cast<float>(toX - fromX) * progress + static_cast<float>(fromX));
  y = static_cast<int>(static_cast<float>(toY - fromY) * progress + static_cast<float>(fromY));
  wingPhase += kWingStep;
  if (wingPhase > 1) wingPhase = 0;
  // The phase is at most 1 here, so the frame stays within 0 to 30.
  frame = static_cast<int>(wingPhase * (kFrames - 1));
}

void MenuSprite::Draw() const {
  DrawStripFrameRotated(texture, static_cast<float>(x), static_cast<float>(y), frame, kFrames, angle);
}
