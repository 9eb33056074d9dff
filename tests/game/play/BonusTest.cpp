// The bonuses: glowing balls, items and their timers, and each kind's effect.
#include <gtest/gtest.h>

#include <cmath>

#include "PlayFixture.h"

namespace {

// Steps the items only, until `done` or the limit.
template <typename Done>
int StepItems(PlayField& field, Done done, int limit = 10000) {
  int steps = 0;
  while (!done() && steps < limit) {
    for (size_t i = 0; i < field.mBonusItems.size(); ++i) field.mBonusItems[i].Update(static_cast<int>(i), field);
    field.UpdateBonusItems();
    ++steps;
  }
  return steps;
}

}  // namespace

TEST_F(PlayTest, SpawningSkipsAnEmptyBoardAndKeepsToThreeBonuses) {
  PlayField empty(42);
  for (int i = 0; i < 5000; ++i) empty.UpdateBonusSpawning();  // no ball: no draw from an empty list
  EXPECT_EQ(empty.mBonusBalls, 0);

  AddBall(0.3f, 0.3f, 0.02f);
  AddBall(0.6f, 0.3f, 0.02f);
  auto field = Build();
  field->mBonusItems.emplace_back(TVec2(0.5f, 0.5f), kBonusFire, 4000);
  field->mBonusItems.emplace_back(TVec2(0.5f, 0.5f), kBonusAim, 4000);
  field->mBonusBalls = 1;
  for (int i = 0; i < 20000; ++i) field->UpdateBonusSpawning();
  EXPECT_EQ(field->mBonusBalls, 1);
  EXPECT_EQ(field->mBalls[0].mFade, 1.0f);

  field->mBonusItems.pop_back();
  int steps = 0;
  while (field->mBonusBalls == 1 && steps < 60000) field->UpdateBonusSpawning(), ++steps;
  EXPECT_EQ(field->mBonusBalls, 2);
  EXPECT_EQ(sink.Count(kSoundBonusBorn), 1);
}

TEST_F(PlayTest, AGlowingBallReleasesAnItemThatSwitchesItsBonusForItsCountdown) {
  AddBall(0.3f, 0.3f, 0.02f);
  AddBall(0.6f, 0.3f, 0.02f);
  AddBox(0.1f, 0.5f, 0.2f, 0.55f);
  auto field = Build();
  Ball& b = field->mBalls[0];
  b.StartGlow();
  field->mBonusBalls = 1;
  for (int i = 0; i < 3000 && !(b.mFade == 1 && b.mGlowTimer == 1); ++i) b.Update(field->mSlots);
  ASSERT_EQ(b.mGlowTimer, 1);  // the last step of its glow
  field->ScoreKnockOut(0);
  ASSERT_EQ(field->mBonusItems.size(), 1u);
  EXPECT_EQ(field->mBonusBalls, 0);
  EXPECT_EQ(sink.Count(kSoundGetBonus), 1);

  // Make it a fire item and follow it: flying, flag on, panel, countdown, flag off.
  BonusItem& item = field->mBonusItems[0];
  item.mKind = kBonusFire;
  item.mCountdown = 4000;
  item.mTarget = ScreenToBoard(683, 391);
  const int flying = StepItems(*field, [&] { return field->BonusOn(kBonusFire); });
  EXPECT_LT(flying, 300);
  EXPECT_EQ(field->mBonusItems[0].mState, BonusItem::kEntering);
  const int counting = StepItems(*field, [&] { return !field->BonusOn(kBonusFire); });
  EXPECT_GT(counting, 4000);
  EXPECT_LT(counting, 4000 + 400);
  EXPECT_TRUE(field->mBonusItems.empty());
}

TEST_F(PlayTest, ItemCandidatesFollowMarblesWallsModeAndLives) {
  AddBall(0.3f, 0.3f, 0.02f);
  auto field = Build();  // arcade, 8 marbles, no walls
  for (int i = 0; i < 200; ++i) {
    field->SpawnBonusItem(TVec2(0.5f, 0.5f));
    const int kind = field->mBonusItems.back().mKind;
    EXPECT_TRUE(kind == kBonusBorder || kind == kBonusFire || kind == kBonusAim || kind == kBonusFlash) << kind;
    field->mBonusItems.clear();
  }
  // With every other kind already out, only the extra life is left in adventure mode.
  gGameMode = 0;
  profile.mLives = 0;
  auto adventure = Build();
  for (int kind : {0, 1, 2, 6}) adventure->mBonusItems.emplace_back(TVec2(), kind, 10);
  adventure->SpawnBonusItem(TVec2(0.5f, 0.5f));
  EXPECT_EQ(adventure->mBonusItems.back().mKind, kBonusExtraLife);
  adventure->mBonusItems.push_back(adventure->mBonusItems.back());
  const size_t before = adventure->mBonusItems.size();
  adventure->SpawnBonusItem(TVec2(0.5f, 0.5f));  // nothing left to offer
  EXPECT_EQ(adventure->mBonusItems.size(), before);
}

TEST_F(PlayTest, ExtraMarbleAndExtraLifeActOnArrival) {
  gGameMode = 0;
  profile.mLives = 2;
  AddBall(0.3f, 0.3f, 0.02f);
  AddBox(0.1f, 0.5f, 0.2f, 0.55f);
  auto field = Build();
  for (int i = 0; i < 7; ++i) field->ScoreKnockOut(1);
  field->CountBalls();
  field->SetBonus(kBonusNoWalls, true);  // the last-marble rule is on
  field->mBonusItems.emplace_back(TVec2(0.5f, 0.5f), kBonusExtraMarble, 4000);
  field->mBonusItems.back().mTarget = field->mSlots[field->NearestFreeSlot(TVec2(0.5f, 0.5f))].position;
  field->mBonusItems.emplace_back(TVec2(0.5f, 0.5f), kBonusExtraLife, 4000);
  StepItems(*field, [&] { return field->mBonusItems.empty(); });
  EXPECT_EQ(field->mPlayerMarbles, 2);
  EXPECT_EQ(field->mBalls.back().mOwner, true);
  EXPECT_FALSE(field->BonusOn(kBonusNoWalls));
  EXPECT_EQ(field->mLives, 3);
  EXPECT_EQ(profile.mLives, 3);
}

// The game stops updating a field once its level is complete, so an item
// still on its way would stay there, half into the panel, under the dialog.
TEST_F(PlayTest, ItemsOnTheirWayLandWhenTheLevelEnds) {
  gGameMode = 0;
  profile.mLives = 2;
  AddBall(0.3f, 0.3f, 0.02f);
  auto field = Build();
  field->mBonusItems.emplace_back(TVec2(0.5f, 0.5f), kBonusBorder, 2000);  // just set off
  field->mBonusItems.emplace_back(ScreenToBoard(683, 391), kBonusFire, 4000);
  field->mBonusItems.back().mTarget = ScreenToBoard(708, 410);  // at the panel's door
  field->mBonusItems.back().mState = BonusItem::kEntering;
  field->mBonusItems.emplace_back(TVec2(0.5f, 0.5f), kBonusExtraLife, 4000);
  field->SetBonus(kBonusFire, true);
  field->ComputeLevelResults();
  field->Update();  // the last step the game makes
  ASSERT_EQ(field->mBonusItems.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const BonusItem& item = field->mBonusItems[static_cast<size_t>(i)];
    EXPECT_EQ(item.mState, BonusItem::kInPanel) << i;
    const TVec2 at = BoardToScreen(item.mPosition);
    EXPECT_NEAR(at.x, 708, 0.01) << i;
    EXPECT_NEAR(at.y, 515 - 36 * i, 0.01) << i;
  }
  EXPECT_TRUE(field->BonusOn(kBonusBorder));
  EXPECT_EQ(field->mLives, 3);  // the life on its way is given, not lost with the level
  EXPECT_EQ(profile.mLives, 3);
}

TEST_F(PlayTest, BorderKeepsMarblesOnTheBoardAndShrinksBack) {
  AddBall(0.3f, 0.3f, 0.02f);
  auto field = Build();
  field->SetBonus(kBonusBorder, true);
  for (int i = 0; i < 401; ++i) field->EmitBorderSparks();  // 400 steps, give or take rounding
  EXPECT_EQ(field->mBorderProgress, 4.0f);
  field->BuildBorderWall();
  EXPECT_EQ(field->mBorderPoints.size(), 5u);

  Ball& m = field->mBalls[5];
  m.mPosition = TVec2(0.5f, 0.05f);
  m.mVelocity = TVec2(0, -0.02f);
  m.mResting = false;
  m.mSlot = -1, m.mParked = false;
  for (int i = 0; i < 20; ++i) field->Update();
  EXPECT_EQ(field->mBalls.size(), 9u);
  EXPECT_GT(field->mBalls[5].mVelocity.y, 0);

  field->SetBonus(kBonusBorder, false);
  field->mBorderProgress = 2.5f;
  int steps = 0;
  while (field->mBorderProgress > 0 && steps < 1000) field->EmitBorderSparks(), ++steps;
  EXPECT_NEAR(steps, 250, 1);
}

TEST_F(PlayTest, FireBurnsOnContactAndFlashPushesOrBurnsNearby) {
  AddBall(0.5f, 0.5f, 0.02f);
  AddBall(0.5f, 0.3f, 0.02f);
  auto field = Build();
  field->SetBonus(kBonusFire, true);
  Ball& m = field->mBalls[5];  // the selected marble
  ASSERT_EQ(field->mLauncher.mSelected, 5);
  m.mPosition = TVec2(0.5f, 0.54f);
  EXPECT_FALSE(field->CollideBalls(field->mBalls[0], field->mBalls[5], 0, 5));
  EXPECT_EQ(field->mBalls.size(), 9u);
  EXPECT_EQ(field->mBalls[0].mPosition, TVec2(0.5f, 0.3f));

  // Flash with fire: within 4 radii gone; within 6 pushed away.
  field->SetBonus(kBonusFlash, true);
  const int sel = field->mLauncher.mSelected;
  field->mBalls[sel].mPosition = TVec2(0.5f, 0.45f);
  field->mBalls[sel].mParked = true;
  field->mBalls[0].mPosition = TVec2(0.5f, 0.35f);  // 0.1 = 3.3 radii: burnt
  field->UpdateFlashBonus();
  EXPECT_EQ(field->mBalls.size(), 8u);

  sink.sounds.clear();
  image = NewLevelImage();
  AddBall(0.5f, 0.3f, 0.02f);
  AddBall(0.8f, 0.3f, 0.02f);
  auto flash = Build();
  flash->SetBonus(kBonusFlash, true);
  const int s = flash->mLauncher.mSelected;
  flash->mBalls[s].mPosition = TVec2(0.5f, 0.45f);
  flash->mBalls[0].mPosition = TVec2(0.5f, 0.34f);  // 0.11: within 4 radii, shot away at 0.007
  flash->mBalls[1].mPosition = TVec2(0.5f, 0.62f);  // 0.17: within 6 radii, nudged
  flash->UpdateFlashBonus();
  EXPECT_NEAR(flash->mBalls[0].mVelocity.y, -0.007f, 1e-6f);
  EXPECT_NEAR(flash->mBalls[1].mVelocity.y, 0.0005f, 1e-6f);
  EXPECT_EQ(flash->mLightningTargets.size(), 2u);
  EXPECT_EQ(sink.Count(kSoundShock), 1);
}

// The aim line flies the shot the player would fire now; firing it, the marble
// comes to rest where the line ends.
TEST_F(PlayTest, AimLineEndsWhereTheSameShotComesToRest) {
  AddBall(0.9f, 0.1f, 0.02f);
  AddBox(0.2f, 0.35f, 0.8f, 0.4f);
  auto field = Build();
  field->SetBonus(kBonusAim, true);
  field->mLauncher.mPower = 0.45f;
  const int sel = field->mLauncher.mSelected;
  gPlayState.pointerX = 420, gPlayState.pointerY = 200;
  field->Update();
  field->Update();
  ASSERT_GE(field->mAimPath.size(), 3u);  // start, the bounce, the end
  const TVec2 predicted = field->mAimPath.back().position;
  EXPECT_TRUE(sink.sounds.empty());

  field->OnMouseDown(420, 200);
  field->OnMouseUp(420, 200);
  ASSERT_EQ(field->mShots, 1);
  TVec2 rest;
  for (int i = 0; i < 2000; ++i) {
    field->Update();
    const Ball& b = field->mBalls[sel];
    if (b.mResting && !b.mParked) {
      rest = b.mPosition;
      break;
    }
  }
  EXPECT_NEAR(rest.x, predicted.x, 0.01f);
  EXPECT_NEAR(rest.y, predicted.y, 0.01f);
  EXPECT_EQ(sink.Count(kSoundWallContact), 1);  // the real shot sounds, the prediction did not
}
