// Scores, combos, accuracy, results, turns, the last marble and cheat words.
#include <gtest/gtest.h>

#include <string>

#include "PlayFixture.h"

namespace {

void Type(PlayField& field, const char* text) {
  for (const char* c = text; *c; ++c) field.OnKeyChar(*c);
}

}  // namespace

TEST_F(PlayTest, ComboDoublesThePointsUpToTheCap) {
  for (int i = 0; i < 8; ++i) AddBall(0.1f + 0.1f * i, 0.3f, 0.02f);
  auto field = Build();
  ASSERT_TRUE(field->FireShot(12, TVec2(0, -0.01f)));
  const int expected[8] = {200, 400, 800, 1600, 3200, 6400, 6400, 6400};
  int total = 0;
  for (int k = 0; k < 8; ++k) {
    field->ScoreKnockOut(0);
    total += expected[k];
    EXPECT_EQ(field->mLevelScore, total) << k;
  }
  EXPECT_EQ(field->mMaxCombo, 8);
  ASSERT_GE(field->mFloatingTexts.size(), 3u);
  EXPECT_STREQ(field->mFloatingTexts[0].mText.CStr(), "200");
  EXPECT_STREQ(field->mFloatingTexts[1].mText.CStr(), "combo x2\n400");
  EXPECT_STREQ(field->mFloatingTexts[2].mText.CStr(), "combo x3\n800");
}

TEST_F(PlayTest, AccuracyTakesBackShotsThatFailedOrLostAMarble) {
  for (int i = 0; i < 4; ++i) AddBall(0.2f + 0.2f * i, 0.3f, 0.02f);
  auto field = Build();
  // Shot 1: two balls and a lost marble. Shot 2: one ball. Shot 3: nothing.
  ASSERT_TRUE(field->FireShot(6, TVec2(0, -0.01f)));
  field->ScoreKnockOut(0);
  field->ScoreKnockOut(0);
  field->ScoreKnockOut(10 - 2 - 1);  // the last marble
  EXPECT_EQ(field->mOwnMarblesLost, 1);
  ASSERT_TRUE(field->FireShot(4, TVec2(0, -0.01f)));
  EXPECT_EQ(field->mSuccessfulShots, 1);  // shot 1 taken back, shot 2 counted for now
  field->ScoreKnockOut(0);
  ASSERT_TRUE(field->FireShot(4, TVec2(0, -0.01f)));
  field->ComputeLevelResults();
  const LevelResults r = gPlayState.results;
  EXPECT_EQ(r.accuracy, 33);
  EXPECT_EQ(r.maxCombo, 2);
  EXPECT_EQ(r.levelScore, 200 + 400 + 200);
  EXPECT_TRUE(field->mLevelComplete);

  // A second call changes nothing.
  field->mLevelScore += 5000;
  field->ComputeLevelResults();
  EXPECT_EQ(gPlayState.results.levelScore, r.levelScore);
  EXPECT_EQ(gPlayState.results.accuracy, r.accuracy);
}

TEST_F(PlayTest, LevelResultsKnownAnswers) {
  AddBall(0.5f, 0.3f, 0.02f);
  struct Case {
    int score, shots, successful, marbles, combo;
    int accuracy, bonus;
  } cases[] = {
      {12500, 5, 4, 5, 3, 80, 1500},  // the worked example: 1.25 * 80 * 5 * 3
      {0, 0, 0, 8, 0, 0, 0},          // won without a shot
      {3000, 2, 1, 8, 1, 50, 120},    // two shots, the second knocking out nothing
  };
  for (const Case& c : cases) {
    auto field = Build();
    field->mLevelScore = c.score, field->mShots = c.shots, field->mSuccessfulShots = c.successful;
    field->mPlayerMarbles = c.marbles, field->mMaxCombo = c.combo;
    field->mCombo = c.shots ? 1 : 0;  // the last shot knocked something out
    if (c.successful < c.shots && c.shots == 2) {
      field->mSuccessfulShots = 2;  // counted until proven otherwise
      field->mCombo = 0;
    }
    field->ComputeLevelResults();
    EXPECT_EQ(gPlayState.results.accuracy, c.accuracy) << c.score;
    EXPECT_EQ(gPlayState.results.extraBonus, c.bonus) << c.score;
    EXPECT_EQ(gPlayState.results.marblesKept, c.marbles);
  }
}

TEST_F(PlayTest, ChallengeTurnsPassAndTheOpponentsKnockOutsKeepTheCombo) {
  image->header.kind = 1;
  for (int i = 0; i < 3; ++i) AddBall(0.2f + 0.3f * i, 0.2f, 0.03f, 0, 0);
  for (int i = 0; i < 3; ++i) AddBall(0.2f + 0.3f * i, 0.8f, 0.03f, 0, 1);
  auto field = Build();
  field->Update();
  ASSERT_TRUE(field->FireShot(4, TVec2(0.001f, 0)));
  EXPECT_TRUE(field->mShotInProgress);
  EXPECT_FALSE(field->mLauncher.mEnabled);
  EXPECT_FALSE(field->FireShot(3, TVec2(0.001f, 0)));  // one shot per turn
  field->ScoreKnockOut(0);
  EXPECT_EQ(field->mCombo, 1);
  int steps = 0;
  while (!field->mOpponentTurnPending && steps < 2000) field->Update(), ++steps;
  EXPECT_FALSE(field->mPlayerTurn);
  EXPECT_FALSE(field->mShotInProgress);

  // The opponent's turn: its ball knocked out scores for the player at the old combo.
  field->mOpponentTurnPending = false;
  field->ScoreKnockOut(0);
  EXPECT_EQ(field->mCombo, 1);
  EXPECT_EQ(field->mLevelScore, 400);
  field->mShotInProgress = true;
  field->Update();
  field->Update();
  EXPECT_TRUE(field->mPlayerTurn);
  EXPECT_TRUE(field->mLauncher.mEnabled);
  EXPECT_TRUE(field->BonusOn(kBonusAim));
}

// A ball that rests yet keeps being moved (pinned against a moving wall, say)
// would hold the turn for ever; the wait is bounded.
TEST_F(PlayTest, AChallengeTurnPassesEvenWhileABallKeepsMoving) {
  image->header.kind = 1;
  for (int i = 0; i < 3; ++i) AddBall(0.2f + 0.3f * i, 0.2f, 0.03f, 0, 0);
  for (int i = 0; i < 3; ++i) AddBall(0.2f + 0.3f * i, 0.8f, 0.03f, 0, 1);
  auto field = Build();
  field->Update();
  field->mBalls[1].mMotion = kBallLeft;  // resting, yet moving every step
  ASSERT_TRUE(field->FireShot(4, TVec2(0, 0.0002f)));
  int steps = 0;
  while (field->mPlayerTurn && steps < 5000) field->Update(), ++steps;
  EXPECT_FALSE(field->mPlayerTurn);
  EXPECT_GE(steps, kTurnWaitLimit);
  EXPECT_LE(steps, kTurnWaitLimit + 100);
}

TEST_F(PlayTest, TheLastMarbleSwitchesTheWallsOff) {
  AddBall(0.5f, 0.3f, 0.02f);
  AddBox(0.1f, 0.1f, 0.2f, 0.2f);
  auto field = Build();
  profile.mShowHint = true;
  profile.SetHintShown(kHintPowerBar);
  field->mHint = HintBubble{};
  for (int i = 0; i < 7; ++i) field->ScoreKnockOut(1);
  field->Update();
  field->Update();
  EXPECT_TRUE(field->BonusOn(kBonusNoWalls));
  ASSERT_EQ(field->mFloatingTexts.size(), 1u);
  EXPECT_STREQ(field->mFloatingTexts[0].mText.CStr(), "last marble");
  EXPECT_EQ(field->mHint.mId, kHintLastBall);
  EXPECT_FALSE(field->IsOutOfMarbles());

  // The last one lost: out of marbles, unless an extra marble is on its way.
  field->ScoreKnockOut(1);
  field->Update();
  field->mBonusItems.emplace_back(TVec2(0.5f, 0.5f), kBonusExtraMarble, 4000);
  EXPECT_FALSE(field->IsOutOfMarbles());
  field->mBonusItems.clear();
  EXPECT_TRUE(field->IsOutOfMarbles());
}

TEST_F(PlayTest, CheatWordsWorkOnlyWithCheatsOn) {
  AddBall(0.5f, 0.3f, 0.02f);
  AddBox(0.1f, 0.1f, 0.2f, 0.2f);
  auto field = Build();
  Type(*field, "abzqxcd");
  EXPECT_FALSE(field->mLevelComplete);
  Type(*field, "phantom");
  EXPECT_FALSE(field->BonusOn(kBonusNoWalls));

  gCheatsEnabled = true;
  Type(*field, "PHANTOM");
  EXPECT_TRUE(field->BonusOn(kBonusNoWalls));
  Type(*field, "phantom");
  EXPECT_FALSE(field->BonusOn(kBonusNoWalls));
  Type(*field, "orbs");
  ASSERT_EQ(field->mBonusItems.size(), 1u);
  EXPECT_EQ(field->mBonusItems[0].mKind, kBonusExtraMarble);
  Type(*field, "ab");
  Type(*field, "zqx");
  Type(*field, "cd");
  EXPECT_TRUE(field->mLevelComplete);
  EXPECT_EQ(gPlayState.results.accuracy, 0);
}
