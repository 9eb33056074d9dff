// MenuSprite: one bird flying across the menu's sky.
//
// A flight goes in a straight line from one point to another in 500 ticks
// while the wings beat through the 31 frames of the bird strip; the bird is
// drawn turned along its path (a bird flying right is turned by half a turn,
// since the strip shows it flying left). Main thread only.
#pragma once

#include <memory>

class TTexture;

class MenuSprite {
 public:
  static constexpr int kFrames = 31;
  static constexpr float kProgressStep = 0.002f;
  static constexpr float kWingStep = 0.005f;

  MenuSprite(int fromX, int fromY, int toX, int toY, std::shared_ptr<TTexture> texture);

  // One tick: along the path, then the wings; done at the end of the path.
  void Update();
  // The current frame, centred on the current position, turned and at the art scale.
  void Draw() const;

  bool done = false;
  int frame = 0;
  int x, y;
  int fromX, fromY, toX, toY;
  float angle;
  float progress = 0;
  float wingPhase = 0;
  std::shared_ptr<TTexture> texture;
};
