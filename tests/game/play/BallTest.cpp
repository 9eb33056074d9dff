// Balls on their own: friction, the speed limit, scripted motions, the glow,
// and the marble slots.
#include <gtest/gtest.h>

#include <vector>

#include "PlayFixture.h"
#include "game/play/Ball.h"
#include "game/play/GameHelpers.h"

namespace {

Ball MakeBall(float x, float y, float r, int motion = 0, bool owner = false) {
  return Ball(TVec2(x, y), r, motion, owner, 0, false, 0);
}

}  // namespace

TEST(Ball, FrictionStopsAFreeBallAfterAboutTwoHundredSteps) {
  std::vector<MarbleSlot> slots;
  Ball b = MakeBall(0.1f, 0.5f, 0.03f);
  b.mVelocity = TVec2(0.01f, 0);
  int steps = 0;
  while (!b.mResting && steps < 1000) b.Update(slots), ++steps;
  EXPECT_NEAR(steps, 200, 2);
  EXPECT_GT(b.mVelocity.x, 0);
  EXPECT_LE(b.mVelocity.x, kRestSpeed);
  const TVec2 at = b.mPosition;
  b.Update(slots);
  EXPECT_EQ(b.mPosition, at);
}

TEST(Ball, SpeedIsLimitedToTheRadius) {
  std::vector<MarbleSlot> slots;
  Ball b = MakeBall(0.5f, 0.5f, 0.03f);
  b.mVelocity = TVec2(0.3f, 0.4f);
  b.Update(slots);
  EXPECT_NEAR((b.mPosition - TVec2(0.5f, 0.5f)).Length(), 0.03f, 1e-6f);
}

TEST(Ball, ScriptedMotionsTurnAtTheirLimitsAndAtResistance) {
  std::vector<MarbleSlot> slots;
  Ball down = MakeBall(0.5f, 0.85f, 0.02f, kBallDown);
  float turnedAt = 0;
  for (int i = 0; i < 100 && !turnedAt; ++i) {
    down.Update(slots);
    if (down.mMotion == kBallUp) turnedAt = down.mPosition.y;
  }
  EXPECT_NEAR(turnedAt, 0.88f, 0.0011f);

  // A slide pushed back against its direction turns round.
  Ball left = MakeBall(0.5f, 0.5f, 0.02f, kBallLeft);
  left.Update(slots);
  left.mPosition.x += 0.003f;  // a collision pushed it right
  left.Update(slots);
  EXPECT_EQ(left.mMotion, kBallRight);

  // An orbit keeps its distance from the centre; pushed back, it turns.
  Ball orbit = MakeBall(0.75f, 0.5f, 0.02f, kBallOrbitCw);
  for (int i = 0; i < 50; ++i) orbit.Update(slots);
  EXPECT_NEAR((orbit.mPosition - TVec2(0.5f, 0.5f)).Length(), 0.25f, 1e-4f);
  EXPECT_GT(orbit.mPosition.y, 0.5f);  // growing angle runs toward +y
  const TVec2 back = orbit.mPosition - TVec2(0.5f, 0.5f);
  const float a = AngleOf(back.x, back.y) - 0.02f;
  orbit.mPosition = TVec2(0.5f + 0.25f * std::cos(a), 0.5f + 0.25f * std::sin(a));
  orbit.Update(slots);
  EXPECT_EQ(orbit.mMotion, kBallOrbitCcw);
}

TEST(Ball, GlowFadesInThenLastsTwoThousandSteps) {
  std::vector<MarbleSlot> slots;
  Ball b = MakeBall(0.5f, 0.5f, 0.02f);
  b.StartGlow();
  int fadeSteps = 0;
  while (b.mFade < 1) b.Update(slots), ++fadeSteps;
  EXPECT_NEAR(fadeSteps, 100, 1);
  EXPECT_EQ(b.mGlowTimer, 2000);
  for (int i = 0; i < 1999; ++i) b.Update(slots);
  EXPECT_EQ(b.mGlowTimer, 1);
  EXPECT_FALSE(b.mGlowExpired);
  b.Update(slots);
  EXPECT_EQ(b.mGlowTimer, 0);
  EXPECT_TRUE(b.mGlowExpired);
  b.Update(slots);
  EXPECT_FALSE(b.mGlowExpired);
}

TEST_F(PlayTest, MarblesParkInTheNearestFreeSlot) {
  AddBall(0.5f, 0.2f, 0.02f);
  auto field = Build();
  Ball& m = field->mBalls[1];  // first marble, slot 0 at x 0.0625
  ASSERT_EQ(m.mSlot, 0);

  // A nudge below 0.02 keeps the slot.
  m.mPosition.x += 0.015f;
  field->Update();
  EXPECT_EQ(field->mBalls[1].mSlot, 0);

  // Moved away and resting: 54 steps of pull from 0.5 away.
  Ball& moved = field->mBalls[1];
  moved.mPosition = TVec2(0.0625f, 0.4375f);
  field->Update();  // leaves its slot, rests, is given the nearest free one
  EXPECT_EQ(field->mBalls[1].mSlot, 0);
  EXPECT_TRUE(field->mBalls[1].mParking);
  int steps = 0;
  while (field->mBalls[1].mParking && steps < 200) field->Update(), ++steps;
  EXPECT_NEAR(steps, 54, 2);
  EXPECT_EQ(field->mBalls[1].mPosition, TVec2(0.0625f, 0.9375f));
  EXPECT_TRUE(field->mBalls[1].mParked);

  // Two free slots at the same distance: the left one wins.
  field->mSlots[2].free = field->mSlots[3].free = true;
  EXPECT_EQ(field->NearestFreeSlot(TVec2(0.375f, 0.5f)), 2);
  field->mSlots[2].free = field->mSlots[3].free = false;
  EXPECT_EQ(field->NearestFreeSlot(TVec2(0.375f, 0.5f)), -1);
}
