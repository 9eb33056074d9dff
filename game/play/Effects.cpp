/*
 * Steps the short-lived visuals: sprites drift, spin and fade, texts fade, and light rays cycle
 * their phase. Sprites and texts raise mFinished at their end but do not remove themselves.
 */
#include "game/play/Effects.h"

#include <cmath>
#include <numbers>

#include "game/play/GameState.h"
#include "game/play/PlayRandom.h"

// A life below 1 is raised to 1 because Update divides by it. Kind 3 starts invisible, as it fades
// in.
EffectSprite::EffectSprite(const TVec2& position, const TVec2& velocity, float spin, int life, float size,
                           int kind)
    : mPosition(position), mVelocity(velocity), mLife(life < 1 ? 1 : life), mSpin(spin), mSize(size), mKind(kind) {
  mRemaining = mLife;
  mAngle = static_cast<float>(PlayRand() % 100) * 2 * std::numbers::pi_v<float> / 100;
  mAlpha = kind == 3 ? 0 : 1;
}

void EffectSprite::Update() {
  mAngle += mSpin;
  mPosition += mVelocity;
  if (--mRemaining <= 0) {
    mRemaining = 0;
    mFinished = true;
  }
  const float e = static_cast<float>(mRemaining) / static_cast<float>(mLife);
  // Kind 3 swells and fades, reaching 0.75 at half its life; the others fade evenly from 1.
  if (mKind == 3)
    mAlpha = std::sin(static_cast<float>(mRemaining) * std::numbers::pi_v<float> / static_cast<float>(mLife)) *
             0.75f;
  else
    mAlpha = e;
  if (mKind == 4 || mKind == 6) mScale = e;
}

void FloatingText::Update() {
  // A text lasts about 100 steps.
  mFade += 0.01f;
  if (mFade >= 1) {
    mFade = 1;
    mFinished = true;
  }
}

BoardBackground::BoardBackground(int location) : mLocation(location) {
  const FieldGeometry& g = gFieldGeometry;
  mX = g.areaX;
  mY = g.areaY;
  // An area 1000 wide gives 599 here, while mCoverWidth keeps about 599.999.
  mWidth = static_cast<int>(static_cast<float>(g.areaWidth) / 1.66667f);
  mHeight = static_cast<int>(static_cast<float>(g.areaHeight) / 1.66667f);
  mCoverWidth = static_cast<float>(g.areaWidth) / 1.66667f;
  mCoverHeight = static_cast<float>(g.areaHeight) / 1.66667f;
  if (location == 0 || location == 1 || location == 6) {
    mRays = {{30, -20, 3, 1, 0},      {30, 40, 3, 1, 0.3f},      {30, 100, 3, 1, 0.6f},
             {870, -20, 3, 2.2f, 0.3f}, {870, 40, 3, 2.2f, 0.6f}, {870, 100, 3, 2.2f, 0.9f}};
  }
}

void BoardBackground::Update() {
  for (Ray& ray : mRays) {
    ray.phase += 0.002f;
    if (ray.phase >= 1) ray.phase = 0;
  }
}
