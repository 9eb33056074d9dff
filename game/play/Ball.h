// Balls and marbles: every round thing on the board is a Ball, the player's
// marbles told apart by the owner flag. A ball moves by its velocity, slows by a
// fixed friction, may follow a scripted motion of its level, may glow with a
// bonus, and a marble of a normal level parks in one of eight MarbleSlots.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/TVec.h"

// Scripted ball motions (per update step).
enum BallMotion : int {
  kBallStill = 0,
  kBallLeft = 1,    // slides left by 0.001
  kBallRight = 2,   // slides right
  kBallUp = 3,      // slides up
  kBallDown = 4,    // slides down
  kBallOrbitCw = 5,   // circles the board centre with growing angle, 0.005 rad
  kBallOrbitCcw = 6,  // with shrinking angle
};

struct MarbleSlot {
  TVec2 position;
  bool free = false;
};

class Ball {
 public:
  // `texture` indexes the ball textures, or the own-marble textures when
  // `marbleTexture` is set. `id` names the ball for its whole life in a field.
  Ball(const TVec2& position, float radius, int motion, bool owner, int texture, bool marbleTexture,
       uint32_t id);

  // One step: phases, speed limit, glow, leaving and parking in the slot,
  // scripted motion, friction. `slots` is the field's slot list (the slot member
  // indexes it).
  void Update(std::vector<MarbleSlot>& slots);
  void StartGlow() { mFade = 0; }
  bool CarriesBonus() const { return mGlowTimer > 0; }
  bool IsGlowing() const { return mFade < 1 || mGlowTimer >= 1; }
  // Drawn by the field drawing; `fire` is the field's fire bonus.
  void Draw(bool fire) const;

  TVec2 mPosition;
  TVec2 mPrevious;  // right after the previous step's scripted motion
  float mOrbitAngle = 0;
  TVec2 mVelocity;
  TVec2 mLastMove;  // unit vector of the last step's move, zero when still
  float mRadius = 0;
  int mMotion = kBallStill;
  bool mOwner = false;
  bool mResting = false;
  float mPhaseA = 0, mPhaseB = 0;
  int mSlot = -1;  // index into the field's slots; -1 none
  bool mParking = false;
  bool mParked = true;
  int mGlowTimer = 0;
  bool mGlowExpired = false;
  float mFade = 1;
  int mHoleCounter = 0;
  int mTexture = 0;
  bool mMarbleTexture = false;
  uint32_t mId = 0;

 private:
  void MoveScripted();
};

// Speeds at or below this count as resting.
inline constexpr float kRestSpeed = 0.0001f;
// Friction: the speed lost per step.
inline constexpr float kFriction = 0.00005f;
