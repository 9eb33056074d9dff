/*
 * Advances one ball by a step in a fixed order: phases, speed limit, glow, slot, scripted motion,
 * then velocity and friction. mPrevious ties the steps together: it is stored between the scripted
 * and the velocity move, so the next step sees the velocity move and outside pushes as a
 * difference.
 */
#include "game/play/Ball.h"

#include <cmath>

#include "game/play/GameHelpers.h"
#include "game/play/PlayRandom.h"

namespace {

TVec2 Unit(TVec2 v) {
  v.Normalize();
  return v;
}

}  // namespace

Ball::Ball(const TVec2& position, float radius, int motion, bool owner, int texture, bool marbleTexture,
           uint32_t id)
    : mPosition(position),
      mPrevious(position),
      mRadius(radius),
      mMotion(motion),
      mOwner(owner),
      mTexture(texture),
      mMarbleTexture(marbleTexture),
      mId(id) {
  mPhaseA = static_cast<float>(PlayRand() % 100) / 100;
  mPhaseB = static_cast<float>(PlayRand() % 100) / 100;
  // Gives the first orbit step an angle to compare with.
  mOrbitAngle = AngleOf(position.x - 0.5f, position.y - 0.5f);
}

void Ball::Update(std::vector<MarbleSlot>& slots) {
  mPhaseA += 0.002f;
  if (mPhaseA >= 1) mPhaseA = 0;
  mPhaseB += 0.008f;
  if (mPhaseB >= 1) mPhaseB = 0;

  const float speed = mVelocity.Length();
  // Keeps the velocity move within one radius per step.
  if (speed > mRadius) mVelocity *= mRadius / speed;

  // Cleared at every step, so the expiry shows for one step only.
  mGlowExpired = false;
  // After StartGlow the fade takes about 100 steps; then the bonus timer starts at 2000 steps. The
  // timer does not count down during a fade.
  if (mFade < 1) {
    mFade += 0.01f;
    if (mFade > 1) {
      mFade = 1;
      mGlowTimer = 2000;
    }
  } else if (mGlowTimer >= 1) {
    if (--mGlowTimer == 0) mGlowExpired = true;
  }

  const bool hasSlot = mSlot >= 0 && mSlot < static_cast<int>(slots.size());
  // A parked marble gives up its slot once it is 0.02 or more away.
  if (mOwner && hasSlot && mParked && (mPosition - slots[mSlot].position).Length() >= 0.02f) {
    slots[mSlot].free = true;
    mSlot = -1;
    mParked = false;
  }

  // The index is tested again because the block above may have cleared it.
  if (mParking && mSlot >= 0 && mSlot < static_cast<int>(slots.size())) {
    const TVec2 target = slots[mSlot].position;
    const float d = (target - mPosition).Length();
    // The step shrinks with the distance, 0.0066 at d = 0.1, but the constant part keeps it from
    // stalling short of the slot.
    mPosition += Unit(target - mPosition) * (0.026f * d + 0.004f);
    if ((target - mPosition).Length() < 0.005f) {
      mPosition = target;
      mParking = false;
      mParked = true;
    }
  }

  // Must run before mPrevious is overwritten, since the turn-back tests compare against it.
  MoveScripted();

  mLastMove = Unit(mPosition - mPrevious);
  mPrevious = mPosition;

  if (mVelocity.Length() <= kRestSpeed) {
    mResting = true;
  } else {
    mResting = false;
    mPosition += mVelocity;
    // Friction is half of kRestSpeed, so it cannot reverse a ball that is still moving.
    mVelocity -= Unit(mVelocity) * kFriction;
  }
}

// A slide turns back when something pushed the ball against its direction
// since the last step, or at its limit; an orbit likewise.
void Ball::MoveScripted() {
  switch (mMotion) {
    case kBallLeft:
      mPosition.x -= 0.001f;
      // A push of 0.002 to the right outweighs the 0.001 slide, so the ball turns.
      if (mPrevious.x <= mPosition.x || mPosition.x - mRadius <= 0) mMotion = kBallRight;
      break;
    case kBallRight:
      mPosition.x += 0.001f;
      if (mPrevious.x >= mPosition.x || mPosition.x + mRadius >= 1) mMotion = kBallLeft;
      break;
    case kBallUp:
      mPosition.y -= 0.001f;
      if (mPrevious.y <= mPosition.y || mPosition.y - mRadius <= 0) mMotion = kBallDown;
      break;
    case kBallDown:
      mPosition.y += 0.001f;
      if (mPrevious.y >= mPosition.y || mPosition.y + mRadius >= 0.9f) mMotion = kBallUp;
      break;
    case kBallOrbitCw:
    case kBallOrbitCcw: {
      const float a = mPosition.x - 0.5f, b = mPosition.y - 0.5f;
      const float r = std::sqrt(a * a + b * b);
      const float angle = AngleOf(a, b) + (mMotion == kBallOrbitCw ? 0.005f : -0.005f);
      mPosition = TVec2(0.5f + r * std::cos(angle), 0.5f + r * std::sin(angle));
      const float n = AngleOf(mPosition.x - 0.5f, mPosition.y - 0.5f);
      // The sine gives the direction of the turn even where the angle wraps around.
      const float turn = std::sin(n - mOrbitAngle);
      if (mMotion == kBallOrbitCw && turn <= 0) mMotion = kBallOrbitCcw;
      else if (mMotion == kBallOrbitCcw && turn >= 0) mMotion = kBallOrbitCw;
      mOrbitAngle = n;
      break;
    }
    default:
      break;
  }
}
