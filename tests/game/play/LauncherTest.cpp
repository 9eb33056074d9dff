// The launcher: power bar, holding, the wheel, selecting and firing.
#include <gtest/gtest.h>

#include <cmath>

#include "PlayFixture.h"

namespace {

// Points the pointer somewhere on the board and lets the launcher see it.
void PointAt(PlayField& field, int x, int y) {
  gPlayState.pointerX = x, gPlayState.pointerY = y;
  field.OnMouseMove(x, y);
  field.mLauncher.Update(field);
}

}  // namespace

TEST_F(PlayTest, PowerFollowsTheBarAndMaxSparksOnce) {
  AddBall(0.5f, 0.3f, 0.02f);
  auto field = Build();
  Launcher& l = field->mLauncher;
  const int bottom = Launcher::BarBottom();  // 396 + 81 * 5/3 = 531
  ASSERT_EQ(bottom, 531);
  field->OnMouseDown(50, 396 + 27);  // a fifth of the way down
  EXPECT_TRUE(l.mDragging);
  EXPECT_NEAR(l.mPower, 0.8f, 1e-5f);

  field->OnMouseMove(50, 500);
  EXPECT_NEAR(l.mPower, (135.0f - 104) / 135, 1e-5f);
  sink.sounds.clear();
  field->OnMouseMove(50, 380);
  EXPECT_EQ(l.mPower, 1.0f);
  EXPECT_EQ(sink.Count(kSoundPowerMax), 1);
  EXPECT_EQ(field->mEffects.size(), 20u);
  field->OnMouseMove(50, 370);
  EXPECT_EQ(sink.Count(kSoundPowerMax), 1);
  field->OnMouseMove(50, 560);
  EXPECT_EQ(l.mPower, 0.0f);

  // Releasing after a press on the bar fires nothing.
  field->OnMouseUp(400, 100);
  EXPECT_FALSE(l.mDragging);
  EXPECT_EQ(field->mShots, 0);

  // The cap above the bar sets full power.
  field->OnMouseDown(40, 380);
  EXPECT_EQ(l.mPower, 1.0f);
  field->OnMouseUp(40, 380);

  l.mPower = 0.95f;
  l.AdjustPower(true);
  l.AdjustPower(true);
  EXPECT_EQ(l.mPower, 1.0f);
  l.AdjustPower(false);
  EXPECT_NEAR(l.mPower, 0.9f, 1e-6f);
}

TEST_F(PlayTest, AClickFiresTowardThePointerAtPowerSpeed) {
  AddBall(0.5f, 0.3f, 0.02f);
  auto field = Build();
  field->Update();
  const int sel = field->mLauncher.mSelected;
  ASSERT_EQ(sel, 4);
  const TVec2 from = field->mBalls[sel].mPosition;
  PointAt(*field, 400, 200);
  ASSERT_EQ(gPlayState.pointerSprite, kPointerCircle);
  field->OnMouseDown(400, 200);
  EXPECT_TRUE(field->mLauncher.mArmed);
  field->OnMouseUp(400, 200);
  EXPECT_EQ(field->mShots, 1);
  TVec2 dir = ScreenToBoard(400, 200) - from;
  dir.Normalize();
  const TVec2 v = field->mBalls[sel].mVelocity;
  EXPECT_NEAR(v.x, dir.x * 0.016f, 1e-6f);
  EXPECT_NEAR(v.y, dir.y * 0.016f, 1e-6f);
  EXPECT_FALSE(field->mBalls[sel].mResting);

  // Nothing selected: a release fires nothing.
  auto empty = Build();
  empty->mLauncher.mSelected = -1;
  PointAt(*empty, 400, 200);
  empty->OnMouseDown(400, 200);
  empty->OnMouseUp(400, 200);
  EXPECT_EQ(empty->mShots, 0);
}

TEST_F(PlayTest, HoldingSwingsThePowerAfterThirtySteps) {
  AddBall(0.5f, 0.3f, 0.02f);
  auto field = Build();
  Launcher& l = field->mLauncher;
  PointAt(*field, 400, 200);
  field->OnMouseDown(400, 200);
  for (int i = 0; i < 29; ++i) l.Update(*field);
  EXPECT_EQ(l.mPowerState, 0);
  l.Update(*field);  // the 30th step sets falling, the power changes from the next one
  EXPECT_EQ(l.mPowerState, 2);
  EXPECT_NEAR(l.mPower, 0.8f, 1e-6f);
  l.Update(*field);
  EXPECT_NEAR(l.mPower, 0.79f, 1e-6f);
  // Down to 0, then exactly 0 and rising, up to 1 and falling again.
  int steps = 0;
  while (l.mPowerState == 2 && steps < 200) l.Update(*field), ++steps;
  EXPECT_EQ(l.mPower, 0.0f);
  EXPECT_EQ(l.mPowerState, 1);
  while (l.mPowerState == 1 && steps < 400) l.Update(*field), ++steps;
  EXPECT_EQ(l.mPower, 1.0f);
  field->OnMouseUp(400, 200);
  EXPECT_EQ(l.mPowerState, 0);
  EXPECT_EQ(field->mShots, 1);

  // A quick click shoots at the power as it was.
  auto quick = Build();
  PointAt(*quick, 400, 200);
  quick->OnMouseDown(400, 200);
  for (int i = 0; i < 20; ++i) quick->mLauncher.Update(*quick);
  quick->OnMouseUp(400, 200);
  EXPECT_NEAR(quick->mBalls[4].mVelocity.Length(), 0.016f, 1e-6f);
}

TEST_F(PlayTest, PressingOnAHoveredMarbleSelectsIt) {
  AddBall(0.5f, 0.3f, 0.02f);
  auto field = Build();
  const TVec2 at = BoardToScreen(field->mBalls[1].mPosition);  // the leftmost marble
  PointAt(*field, static_cast<int>(at.x), static_cast<int>(at.y));
  EXPECT_EQ(field->mLauncher.mHovered, 1);
  EXPECT_EQ(gPlayState.pointerSprite, kPointerArrow);
  field->OnMouseDown(static_cast<int>(at.x), static_cast<int>(at.y));
  EXPECT_EQ(field->mLauncher.mSelected, 1);
  EXPECT_EQ(field->mLauncher.mPrevious, 4);
  EXPECT_FALSE(field->mLauncher.mArmed);

  // In a challenge level nothing can be hovered while the launcher is off.
  image = NewLevelImage();
  image->header.kind = 1;
  for (int i = 0; i < 6; ++i) AddBall(0.1f + 0.15f * i, i < 3 ? 0.1f : 0.9f, 0.03f, 0, i >= 3);
  auto challenge = Build();
  const TVec2 mine = BoardToScreen(challenge->mBalls[3].mPosition);
  challenge->mLauncher.mEnabled = false;
  PointAt(*challenge, static_cast<int>(mine.x), static_cast<int>(mine.y));
  EXPECT_EQ(challenge->mLauncher.mHovered, -1);
  challenge->mLauncher.mEnabled = true;
  PointAt(*challenge, static_cast<int>(mine.x), static_cast<int>(mine.y));
  EXPECT_EQ(challenge->mLauncher.mHovered, 3);
}
