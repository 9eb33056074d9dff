// Short-lived things the rules create: effect sprites (particles) and floating
// texts (score pop-ups, the last-marble notice), and the board picture's light
// rays. Only their state and steps live here; the Draw functions belong to the
// field drawing (game/playdraw), which the headless play does not link.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/TString.h"
#include "engine/core/TVec.h"

class TTexture;

// Effect kinds: 0 contact spark, 1 white light (debris, flash sparks), 2 power
// bar spark, 3 black-hole sand, 4 bonus spark, 5 border spark, 6 fire spark.
class EffectSprite {
 public:
  EffectSprite(const TVec2& position, const TVec2& velocity, float spin, int life, float size, int kind);
  void Update();
  void Draw() const;

  TVec2 mPosition;
  TVec2 mVelocity;
  int mLife = 1;
  int mRemaining = 1;
  float mAlpha = 1;
  float mAngle = 0;
  float mSpin = 0;
  float mSize = 0;   // board units: the sprite is 2 * size wide
  float mScale = 1;  // share of the full size (kinds 4 and 6 shrink)
  bool mFinished = false;
  int mKind = 0;
};

class FloatingText {
 public:
  FloatingText(const TVec2& position, const TString& text) : mPosition(position), mText(text) {}
  void Update();
  // Renders the text into its texture on the first call, then only draws it.
  void Draw();

  // Shared read-only by copies of the field; made only when drawn.
  std::shared_ptr<TTexture> mTexture;
  TVec2 mPosition;
  float mFade = 0;
  TString mText;
  bool mFinished = false;
};

// The board picture of a location, placed on the geometry's area, with light
// rays that sweep over it in locations 0, 1 and 6.
class BoardBackground {
 public:
  struct Ray {
    int x = 0, y = 0;  // screen pixels
    float scale = 1;
    float rotation = 0;  // radians
    float phase = 0;     // 0 to 1
  };

  BoardBackground() = default;
  explicit BoardBackground(int location);
  void Update();
  void Draw();
  void DrawOverlay() const;

  std::shared_ptr<TTexture> mTexture;  // loaded on the first Draw
  int mLocation = 0;
  int mX = 0, mY = 0, mWidth = 0, mHeight = 0;  // screen pixels before the art scale
  // The area's own size before the art scale, not truncated: what the picture
  // is drawn at, so that it covers the area to its last pixel.
  float mCoverWidth = 0, mCoverHeight = 0;
  std::vector<Ray> mRays;
};
