// Short-lived things the rules create: effect sprites (particles) and floating
// texts (score pop-ups, the last-marble notice). Only their state and steps live
// here; drawing them is the field drawing's business.
#pragma once

#include "engine/core/TString.h"
#include "engine/core/TVec.h"

// Effect kinds: 0 contact spark, 1 white light (debris, flash sparks), 2 power
// bar spark, 3 black-hole sand, 4 bonus spark, 5 border spark, 6 fire spark.
class EffectSprite {
 public:
  EffectSprite(const TVec2& position, const TVec2& velocity, float spin, int life, float size, int kind);
  void Update();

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

  TVec2 mPosition;
  float mFade = 0;
  TString mText;
  bool mFinished = false;
};
