// Building a field: our levels 0 and 9, empty and damaged images, the
// game-wide state, and the simulation copy.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "PlayFixture.h"
#include "game/play/GameHelpers.h"

// Indexes 0 to 7 belong to the opponent (owner 0) and 8 to 15 to the player (owner 1). The level
// brings both sides itself, so no slots are made and no marbles are added.
TEST_F(PlayTest, ChallengeLevelNineSetsUpBothSides) {
  ASSERT_TRUE(OpenBuiltPackage());
  PlayField field(9);
  ASSERT_EQ(field.mBalls.size(), 16u);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(field.mBalls[i].mOwner, i >= 8) << i;
  EXPECT_TRUE(field.IsChallenge());
  EXPECT_TRUE(field.mSlots.empty());
  EXPECT_TRUE(field.BonusOn(kBonusAim));
  // 8 + 3, the fourth of the player's own balls.
  EXPECT_EQ(field.mLauncher.mSelected, 11);
  EXPECT_EQ(field.mOpponentBalls, 8);
  EXPECT_EQ(field.mPlayerMarbles, 8);
}

// The marbles are appended after the level's own 24 balls, so marble i sits at index 24 + i.
TEST_F(PlayTest, NormalLevelZeroAddsEightMarblesInTheirSlots) {
  ASSERT_TRUE(OpenBuiltPackage());
  PlayField field(0);
  ASSERT_EQ(field.mBalls.size(), 32u);
  for (int i = 0; i < 8; ++i) {
    const Ball& m = field.mBalls[24 + i];
    EXPECT_TRUE(m.mOwner);
    // Slot centres lie an eighth of the board apart, starting half a slot in: slot 3 is at 0.0625
    // + 0.375 = 0.4375.
    EXPECT_FLOAT_EQ(m.mPosition.x, 0.0625f + 0.125f * i);
    EXPECT_FLOAT_EQ(m.mPosition.y, 0.9375f);
    EXPECT_EQ(m.mSlot, i);
    EXPECT_EQ(m.mRadius, 0.03f);
  }
  // 24 + 3. Slots 3 and 4 (x 0.4375 and 0.5625) are equally near the middle, and the left one is
  // selected at the start.
  EXPECT_EQ(field.mLauncher.mSelected, 27);
  EXPECT_FLOAT_EQ(field.mBalls[27].mPosition.x, 0.4375f);
  EXPECT_FALSE(field.BonusOn(kBonusAim));
}

// With no balls at all the field counts as resting and out of marbles after one step. That must
// end as a loss, not as a completed level, although there is nothing left to knock out.
TEST_F(PlayTest, MissingLevelGivesAnEmptyFieldThatIsLostAtOnce) {
  PlayField field(42);
  EXPECT_TRUE(field.mBalls.empty());
  EXPECT_TRUE(field.mSlots.empty());
  field.Update();
  EXPECT_TRUE(field.mAllResting);
  EXPECT_TRUE(field.IsOutOfMarbles());
  EXPECT_FALSE(field.mLevelComplete);
}

TEST_F(PlayTest, BadRecordsAreLeftOutOrClampedNeverUsed) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  AddBall(0.5f, 0.5f, 0.02f, 9, 0, 12);  // motion and colour out of range: clamped to 0
  AddBall(nan, 0.5f, 0.02f);             // left out
  AddBall(0.3f, 0.3f, 0);                // radius 0: left out
  AddBall(0.2f, 0.2f, -0.1f);            // left out
  AddBall(0.7f, std::numeric_limits<float>::infinity(), 0.02f);
  AddWall({0.1f, 0.1f, 0.2f, 0.1f});  // two points: left out
  AddWall({0.1f, 0.1f, 0.2f, 0.1f, 0.1f, 0.2f}, 0, 0, 0, 99);
  // Appends a record by hand whose point count claims 40 points. It must be dropped, so only the
  // wall with style 99 remains, clamped to style 0.
  image->walls[image->header.wallCount++].pointCount = 40;
  AddHole(0.5f, 0.3f, 0);
  AddTeleport(0.2f, 0.6f, 0.03f);
  AddTeleport(0.8f, 0.6f, 0.03f);
  AddTeleport(0.5f, 0.7f, 0.03f);  // odd one out: no partner
  auto field = Build();
  // The one clamped ball plus the eight marbles.
  ASSERT_EQ(field->mBalls.size(), 1u + 8);
  EXPECT_EQ(field->mBalls[0].mMotion, 0);
  EXPECT_EQ(field->mBalls[0].mTexture, 0);
  ASSERT_EQ(field->mWalls.size(), 1u);
  EXPECT_EQ(field->mWalls[0].mStyle, 0);
  EXPECT_TRUE(field->mBlackHoles.empty());
  // The third teleport is kept even without a partner, so TeleportBall has to cope with it.
  ASSERT_EQ(field->mTeleports.size(), 3u);

  // A ball over the unpaired teleport stays where it is.
  Ball& ball = field->mBalls[0];
  ball.mPosition = TVec2(0.5f, 0.7f);
  EXPECT_FALSE(field->TeleportBall(ball));
  EXPECT_EQ(ball.mPosition, TVec2(0.5f, 0.7f));
  // Nothing is checked here: the steps only have to run through with a ball resting on the
  // unpaired teleport.
  for (int i = 0; i < 50; ++i) field->Update();
}

// The reader keeps only what levelc accepts: positions on the board, ball
// radii 0.01 to 0.05, hole radii up to 0.2, teleport sizes up to 0.1.
TEST_F(PlayTest, RecordsBeyondTheLevelCompilersRangesAreLeftOut) {
  // The limits themselves are accepted: radii 0.01 and 0.05 stay, 0.0099 and 0.051 go. The radius
  // 1e-30 is positive, so a mere test for above zero would let it in.
  const struct {
    float x, y, size;
    bool kept;
  } balls[] = {{0, 0, 0.01f, true},         {1, 0.8f, 0.05f, true},      {0.5f, 0.5f, 0.0099f, false},
               {0.5f, 0.5f, 1e-30f, false}, {0.5f, 0.5f, 0.051f, false}, {-0.01f, 0.5f, 0.02f, false},
               {0.5f, 1.01f, 0.02f, false}},
    holes[] = {{0.5f, 0.5f, 0.2f, true}, {0.5f, 0.5f, 0.21f, false}, {1.1f, 0.5f, 0.1f, false}},
    teleports[] = {{0.5f, 0.5f, 0.1f, true}, {0.5f, 0.5f, 0.11f, false}, {0.5f, -0.1f, 0.05f, false}};
  for (const auto& b : balls) {
    image = NewLevelImage();
    // A valid ball goes into each image, so a kept record gives 2 + 8 balls and a dropped one 1 +
    // 8.
    AddBall(0.5f, 0.3f, 0.02f);
    AddBall(b.x, b.y, b.size);
    EXPECT_EQ(Build()->mBalls.size(), (b.kept ? 2u : 1u) + 8) << b.x << " " << b.y << " " << b.size;
  }
  for (const auto& h : holes) {
    image = NewLevelImage();
    AddBall(0.5f, 0.3f, 0.02f);
    AddHole(h.x, h.y, h.size);
    EXPECT_EQ(Build()->mBlackHoles.size(), h.kept ? 1u : 0u) << h.x << " " << h.size;
  }
  for (const auto& t : teleports) {
    image = NewLevelImage();
    AddBall(0.5f, 0.3f, 0.02f);
    AddTeleport(t.x, t.y, t.size);
    EXPECT_EQ(Build()->mTeleports.size(), t.kept ? 1u : 0u) << t.y << " " << t.size;
  }
  image = NewLevelImage();
  AddBall(0.5f, 0.3f, 0.02f);
  AddWall({0.1f, 0.1f, 0.2f, 0.1f, 0.1f, 1.2f});                  // a point below the board
  AddWall({0.1f, 0.1f, 0.2f, 0.1f, 0.1f, 0.2f}, 5, 1.5f, -0.5f);  // a turning centre may lie off it
  EXPECT_EQ(Build()->mWalls.size(), 1u);
}

// The limit counts both sides together: here each side owns two balls, and still nothing is
// selected.
TEST_F(PlayTest, ChallengeWithFewerThanFiveBallsSelectsNothing) {
  image->header.kind = 1;
  for (int i = 0; i < 4; ++i) AddBall(0.2f + 0.2f * i, 0.5f, 0.03f, 0, i % 2);
  auto field = Build();
  EXPECT_EQ(field->mBalls.size(), 4u);
  EXPECT_EQ(field->mLauncher.mSelected, -1);
  field->Update();
  // A press and a release 200 pixels apart must not count as a shot while the selection is -1.
  field->OnMouseDown(400, 300);
  field->OnMouseUp(400, 100);
  EXPECT_EQ(field->mShots, 0);
}

TEST_F(PlayTest, TitleLivesScoreAndDemoGeometry) {
  AddBall(0.5f, 0.5f, 0.02f);
  auto field = Build(17);
  EXPECT_STREQ(field->mTitle.CStr(), "level 2-8: location01");  // labels stand in without a string table
  EXPECT_EQ(field->mLives, 0);

  gGameMode = 0;
  profile.mLives = 2;
  profile.mScore = 5000;
  // In mode 0 the lives and the total score come from the profile. The field built here is gone at
  // the end of the statement, but the total stays, as it lives in the global gPlayState.
  EXPECT_EQ(Build()->mLives, 2);
  EXPECT_EQ(gPlayState.totalScore, 5000);
  // The same profile with 2 lives now gives a field with none.
  gCorvexEdition = true;
  EXPECT_EQ(Build()->mLives, 0);
  gCorvexEdition = false;

  profile.mShowHint = true;
  // The geometry has to be set before Build, which decides there whether the hint is enabled.
  SetFieldGeometry(1);
  auto demo = Build();
  EXPECT_FALSE(demo->mHint.mEnabled);
  EXPECT_TRUE(demo->mHint.IsHidden());
  EXPECT_FALSE(profile.IsHintShown(kHintStart));
  SetFieldGeometry(0);
  // This uses the same profile as the demo field. A hint shows once per player, so had the demo
  // recorded the start hint, none would appear here.
  auto full = Build();
  EXPECT_EQ(full->mHint.mId, kHintStart);
  EXPECT_TRUE(profile.IsHintShown(kHintStart));
}

TEST_F(PlayTest, SimulationCopyIsSilentAndChangesNothingReal) {
  ASSERT_TRUE(OpenBuiltPackage());
  PlayField real(9);
  real.Update();
  real.mPlayerTurn = false;
  PlayField sim(real);
  // Called on top of the copy constructor; the checks below expect a copy that plays no sounds,
  // makes no effects and leaves the turn alone.
  sim.CopyForSimulation(real);
  const TVec2 before = real.mBalls[3].mPosition;
  // Ball 3 is one of the opponent's. It must be woken as well as given a speed.
  sim.mBalls[3].mVelocity = TVec2(0, 0.02f);  // straight into the player's row
  sim.mBalls[3].mResting = false;
  sink.sounds.clear();
  for (int i = 0; i < 400; ++i) sim.Update();
  EXPECT_TRUE(sink.sounds.empty());
  EXPECT_TRUE(sim.mEffects.empty());
  EXPECT_TRUE(sim.mFloatingTexts.empty());
  EXPECT_FALSE(sim.mPlayerTurn);
  EXPECT_FALSE(sim.mOpponentTurnPending);
  // Shows that the silence above is not just a run in which nothing happened.
  EXPECT_LT(sim.mBalls.size(), 16u);  // the shot did knock something out in the copy
  EXPECT_EQ(real.mBalls.size(), 16u);
  EXPECT_EQ(real.mBalls[3].mPosition, before);
  EXPECT_TRUE(real.mBalls[3].mResting);
}
