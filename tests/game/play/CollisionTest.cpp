// The board's physics: balls, walls, black holes, teleports, crushing and
// knock-outs.
#include <gtest/gtest.h>

#include <cmath>

#include "PlayFixture.h"
#include "game/play/GameHelpers.h"

TEST_F(PlayTest, HeadOnEqualBallsExchangeSpeedsWithASparkAboveTheLimit) {
  struct Case {
    float speed;
    bool loud;
  } cases[] = {{0.01f, true}, {0.004f, false}};
  for (const Case& c : cases) {
    AddBall(0.3f, 0.3f, 0.02f);
    AddBall(0.34f, 0.3f, 0.02f);  // touching
    auto field = Build();
    sink.sounds.clear();
    Ball& a = field->mBalls[0];
    Ball& b = field->mBalls[1];
    a.mVelocity = TVec2(c.speed, 0);
    EXPECT_TRUE(field->CollideBalls(a, b, 0, 1));
    EXPECT_NEAR(a.mVelocity.x, 0, 1e-7f);
    EXPECT_NEAR(b.mVelocity.x, c.speed, 1e-7f);
    EXPECT_EQ(sink.Count(kSoundContact), c.loud ? 1 : 0) << c.speed;
    EXPECT_EQ(field->mEffects.size(), c.loud ? 7u : 0u) << c.speed;
    image = NewLevelImage();
  }
}

// Two balls on one spot, or a ball centred on a wall's corner, have no
// direction between them: they part along a fixed one and nothing becomes NaN.
TEST_F(PlayTest, CentresOnOneSpotPartWithoutNaN) {
  AddBall(0.3f, 0.3f, 0.01f);
  AddBall(0.3f, 0.3f, 0.01f);
  AddBox(0.6f, 0.2f, 0.7f, 0.8f);
  auto field = Build();
  Ball& a = field->mBalls[0];
  Ball& b = field->mBalls[1];
  a.mVelocity = TVec2(0.001f, 0.002f);
  field->CollideBalls(a, b, 0, 1);
  EXPECT_NEAR((b.mPosition - a.mPosition).Length(), 0.02f, 1e-6f);
  Ball& c = field->mBalls[2];
  c.mPosition = TVec2(0.6f, 0.2f);
  c.mVelocity = TVec2(0.003f, 0);
  field->CollideBallWithPoint(c, TVec2(0.6f, 0.2f));
  for (int step = 0; step < 300; ++step) field->Update();
  for (const Ball& ball : field->mBalls) {
    EXPECT_TRUE(std::isfinite(ball.mPosition.x) && std::isfinite(ball.mPosition.y)) << ball.mId;
    EXPECT_TRUE(std::isfinite(ball.mVelocity.x) && std::isfinite(ball.mVelocity.y)) << ball.mId;
  }
}

TEST_F(PlayTest, WallBouncesAndASlowBallStops) {
  AddBox(0.6f, 0.2f, 0.7f, 0.8f);
  AddBall(0.2f, 0.5f, 0.02f);
  auto field = Build();
  struct Case {
    float speed, expected;
  } cases[] = {{0.01f, -0.0095f}, {0.0004f, 0.0f}};
  for (const Case& c : cases) {
    Ball& b = field->mBalls[0];
    b.mPosition = TVec2(0.581f, 0.5f);  // just inside the wall's left edge
    b.mVelocity = TVec2(c.speed, 0.001f);
    EXPECT_TRUE(field->CollideBallWithPoint(b, TVec2(0.6f, 0.5f)));
    EXPECT_NEAR(b.mVelocity.x, c.expected, 1e-6f) << c.speed;
    EXPECT_NEAR(b.mVelocity.y, 0.001f, 1e-6f);
  }
  // Moving away from the wall: no change.
  Ball& b = field->mBalls[0];
  b.mVelocity = TVec2(-0.003f, 0);
  EXPECT_FALSE(field->CollideBallWithPoint(b, TVec2(0.6f, 0.5f)));
  EXPECT_EQ(b.mVelocity.x, -0.003f);

  // A full step-by-step run: the ball comes back off the wall.
  b.mPosition = TVec2(0.4f, 0.5f);
  b.mVelocity = TVec2(0.01f, 0);
  b.mResting = false;
  float furthest = 0;
  for (int i = 0; i < 60; ++i) field->Update(), furthest = std::max(furthest, field->mBalls[0].mPosition.x);
  EXPECT_LE(furthest, 0.6f - 0.02f + 0.011f);
  EXPECT_LT(field->mBalls[0].mVelocity.x, 0);
}

TEST_F(PlayTest, OnlyTheNearestWallPointActsAndNoWallsLetsBallsThrough) {
  AddBox(0.3f, 0.2f, 0.4f, 0.8f);
  AddBox(0.44f, 0.2f, 0.5f, 0.8f);
  AddBall(0.1f, 0.1f, 0.02f);
  auto field = Build();
  Ball& b = field->mBalls[0];
  b.mPosition = TVec2(0.415f, 0.5f);  // 0.015 from the left wall, 0.025 from the right one
  b.mVelocity = TVec2();
  field->CollideBallWithWalls(b);
  EXPECT_NEAR(b.mPosition.x, 0.42f, 1e-6f);  // pushed out of the nearer wall only

  field->SetBonus(kBonusNoWalls, true);
  b.mPosition = TVec2(0.2f, 0.5f);
  b.mVelocity = TVec2(0.02f, 0);
  b.mResting = false;
  for (int i = 0; i < 12; ++i) field->Update();
  ASSERT_EQ(field->mBalls.size(), 9u);  // inside the wall, not crushed
  EXPECT_GT(field->mBalls[0].mPosition.x, 0.4f);
}

TEST_F(PlayTest, WallsSlideAndTurn) {
  AddBox(0.05f, 0.1f, 0.15f, 0.12f, kWallLeft);
  AddBox(0.5f, 0.8f, 0.6f, 0.88f, kWallDown);
  AddWall({0.4f, 0.5f, 0.6f, 0.5f, 0.4f, 0.52f}, kWallTurnCw, 0.5f, 0.5f);
  AddBall(0.9f, 0.3f, 0.02f);
  auto field = Build();
  for (int i = 0; i < 60; ++i) field->Update();
  EXPECT_EQ(field->mWalls[0].mMotion, kWallRight);  // the near point reached x 0 after about 50 steps
  EXPECT_NEAR(field->mWalls[0].mPoints[0].x, 0.009f, 0.0015f);
  EXPECT_EQ(field->mWalls[1].mMotion, kWallUp);
  const TVec2 p = field->mWalls[2].mPoints[1] - TVec2(0.5f, 0.5f);
  EXPECT_NEAR(p.Length(), 0.1f, 1e-5f);
  EXPECT_NEAR(AngleOf(p.x, p.y), 0.6f, 1e-3f);
}

TEST_F(PlayTest, CrushingNeedsTheCentreStrictlyInside) {
  AddWall({0.2f, 0.2f, 0.4f, 0.2f, 0.2f, 0.4f});
  AddBall(0.8f, 0.1f, 0.02f);
  AddBall(0.8f, 0.3f, 0.02f);
  auto field = Build();
  field->mBalls[0].mPosition = TVec2(0.25f, 0.25f);  // inside
  field->mBalls[1].mPosition = TVec2(0.3f, 0.2f);    // on the edge
  field->CrushBallsInWalls();
  ASSERT_EQ(field->mBalls.size(), 9u);
  EXPECT_EQ(field->mBalls[0].mId, 1u);
  EXPECT_EQ(field->mLevelScore, 200);  // the first ball of a shot scores 200
}

TEST_F(PlayTest, BlackHoleSwallowsAtTheCentreAtOnceAndOthersOnTheFourHundredthStep) {
  AddHole(0.5f, 0.4f, 0.1f);
  AddBall(0.5f, 0.1f, 0.02f);
  AddBall(0.1f, 0.1f, 0.02f);
  auto field = Build();
  field->mBalls[0].mPosition = TVec2(0.5f, 0.4f);
  field->mBalls[1].mPosition = TVec2(0.595f, 0.4f);
  field->UpdateBlackHoleCapture();
  ASSERT_EQ(field->mBalls.size(), 9u);  // the centre ball went at once
  EXPECT_EQ(field->mBalls[0].mId, 1u);
  EXPECT_EQ(field->mBalls[0].mHoleCounter, 1);
  for (int i = 2; i < 400; ++i) field->UpdateBlackHoleCapture();
  EXPECT_EQ(field->mBalls[0].mHoleCounter, 399);
  // It spiralled 0.0002 inward per step while it waited; the 400th step takes it.
  EXPECT_NEAR((field->mBalls[0].mPosition - TVec2(0.5f, 0.4f)).Length(), 0.095f - 399 * 0.0002f, 1e-4f);
  field->UpdateBlackHoleCapture();
  EXPECT_EQ(field->mBalls.size(), 8u);
}

TEST_F(PlayTest, BlackHoleEscapeResetsTheCounter) {
  AddHole(0.5f, 0.4f, 0.08f);
  AddBall(0.57f, 0.4f, 0.02f);
  auto field = Build();
  for (int i = 0; i < 10; ++i) field->UpdateBlackHoleCapture();
  EXPECT_EQ(field->mBalls[0].mHoleCounter, 10);
  field->mBalls[0].mPosition = TVec2(0.7f, 0.4f);
  field->UpdateBlackHoleCapture();
  EXPECT_EQ(field->mBalls[0].mHoleCounter, 0);
}

TEST_F(PlayTest, TeleportsSendBallsToTheirPartnerAlongTheirWay) {
  AddTeleport(0.2f, 0.3f, 0.03f);
  AddTeleport(0.8f, 0.6f, 0.04f);
  AddBall(0.5f, 0.1f, 0.02f);
  auto field = Build();
  sink.sounds.clear();
  Ball& b = field->mBalls[0];
  b.mPosition = TVec2(0.21f, 0.3f);
  b.mVelocity = TVec2(0.01f, 0);
  EXPECT_TRUE(field->TeleportBall(b));
  EXPECT_NEAR(b.mPosition.x, 0.8f + 0.041f, 1e-6f);
  EXPECT_NEAR(b.mPosition.y, 0.6f, 1e-6f);
  EXPECT_EQ(field->mTeleportFlashes.size(), 2u);
  EXPECT_EQ(sink.Count(kSoundTeleport), 1);

  b.mPosition = TVec2(0.8f, 0.58f);
  b.mLastMove = TVec2(0, -1);
  EXPECT_TRUE(field->TeleportBall(b));
  EXPECT_NEAR(b.mPosition.x, 0.2f, 1e-6f);
  EXPECT_NEAR(b.mPosition.y, 0.3f - 0.031f, 1e-6f);
}

TEST_F(PlayTest, KnockOutsScoreAndMoveTheSelection) {
  AddBall(0.5f, 0.3f, 0.02f);
  AddBall(0.7f, 0.3f, 0.02f);
  auto field = Build();
  // Marbles at indexes 2..9; the launcher holds index 5 (x 0.4375).
  ASSERT_EQ(field->mLauncher.mSelected, 5);
  field->mLauncher.mHovered = 7;
  field->mBalls[1].mPosition = TVec2(0.7f, -0.01f);
  field->RemoveOffBoardBalls();
  EXPECT_EQ(field->mLauncher.mSelected, 4);
  EXPECT_EQ(field->mLauncher.mHovered, 6);
  EXPECT_EQ(field->mLevelScore, 200);
  EXPECT_EQ(sink.Count(kSoundDeath), 1);

  // The selected marble itself: the next is the one nearest x 0.5 (x 0.5625).
  field->mLauncher.mHovered = 4;
  field->ScoreKnockOut(4);
  EXPECT_EQ(field->mLauncher.mHovered, -1);
  ASSERT_EQ(field->mLauncher.mSelected, 4);
  EXPECT_FLOAT_EQ(field->mBalls[4].mPosition.x, 0.5625f);
  EXPECT_TRUE(field->mSlots[3].free);
  EXPECT_EQ(field->mOwnMarblesLost, 1);
}
