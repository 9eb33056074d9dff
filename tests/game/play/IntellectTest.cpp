// The computer opponent: the search, its preference, the shot and ownership.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "PlayFixture.h"
#include "engine/core/TTask.h"
#include "game/play/Intellect.h"

namespace {

void RunSearch(Intellect& intellect) {
  for (int frame = 0; frame < 100000 && !intellect.IsSearchDone(); ++frame) intellect.Run();
}

}  // namespace

class IntellectTest : public PlayTest {
 protected:
  // Eight balls a side along the top and the bottom, like our challenge level.
  std::unique_ptr<PlayField> Duel(int perSide = 8) {
    image = NewLevelImage();
    image->header.kind = 1;
    for (int i = 0; i < perSide; ++i) AddBall(0.0625f + 0.125f * i, 0.066f, 0.0311f, 0, 0);
    for (int i = 0; i < perSide; ++i) AddBall(0.0625f + 0.125f * i, 0.933f, 0.0311f, 0, 1);
    auto field = Build(9);
    field->Update();
    field->mPlayerTurn = false;
    return field;
  }
};

TEST_F(IntellectTest, EightBallsGiveTwentySixTrialsEachAndTheCopyChangesNothing) {
  auto field = Duel();
  const std::vector<Ball> before = field->mBalls;
  sink.sounds.clear();
  Intellect intellect(field.get(), 0.09f);
  EXPECT_NEAR(std::numbers::pi / (15.0 / 8 + 10 + 10 * 0.09), 0.2459, 1e-4);
  int frames = 0;
  while (!intellect.IsSearchDone() && frames < 100000) {
    intellect.Run();
    ++frames;
    EXPECT_LE(intellect.mTrialSteps, kTrialStepLimit);
  }
  EXPECT_EQ(intellect.mTrials, 208);
  EXPECT_GE(frames, 208);
  EXPECT_NEAR(intellect.mProgress, 1.0f, 0.05f);
  ASSERT_EQ(field->mBalls.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(field->mBalls[i].mPosition, before[i].mPosition) << i;
    EXPECT_EQ(field->mBalls[i].mVelocity, before[i].mVelocity) << i;
  }
  EXPECT_FALSE(field->mPlayerTurn);
  EXPECT_FALSE(field->mShotInProgress);
  EXPECT_EQ(field->mLevelScore, 0);
  EXPECT_TRUE(sink.sounds.empty());
  EXPECT_TRUE(field->mHint.IsHidden());
  EXPECT_GE(intellect.mBestBall, 0);
  EXPECT_LT(intellect.mBestBall, 8);
}

TEST_F(IntellectTest, TheFirstTrialIsTakenAndLongOnesSpanFrames) {
  auto field = Duel();
  Intellect intellect(field.get(), 0.09f);
  for (int runs = 0; intellect.mTrials == 0 && runs < 100; ++runs) intellect.Run();
  ASSERT_EQ(intellect.mTrials, 1);
  EXPECT_LE(intellect.mBestHits, 2);
  EXPECT_LT(intellect.mBestOwnLoss, 255);  // taken whatever it did
  EXPECT_NE(intellect.mBestVelocity, TVec2());

  // Trials longer than 101 steps go on at the next frame.
  int continued = 0;
  while (!intellect.IsSearchDone()) {
    intellect.Run();
    continued += !intellect.mNewTrial;
  }
  EXPECT_GT(continued, 0);
}

// A trial that has not come to rest at the bound ends there and counts as it
// stands, so a board that never settles cannot stall the search.
TEST_F(IntellectTest, ATrialThatNeverRestsEndsAtTheBoundAndCounts) {
  auto field = Duel();
  Intellect intellect(field.get(), 0.09f);
  intellect.mTrialStepLimit = 10;
  intellect.Run();
  EXPECT_EQ(intellect.mTrials, 1);
  EXPECT_EQ(intellect.mTrialSteps, 10);
  EXPECT_TRUE(intellect.mNewTrial);
  EXPECT_FALSE(intellect.mSimulation.AllResting());  // cut short while still rolling
  EXPECT_EQ(intellect.mBestOwnLoss, 0);
  EXPECT_EQ(intellect.mBestHits, 0);
  EXPECT_NE(intellect.mBestVelocity, TVec2());

  int frames = 1;
  while (!intellect.IsSearchDone() && frames < 1000) intellect.Run(), ++frames;
  EXPECT_EQ(frames, 208);  // one cut-short trial per frame
  EXPECT_EQ(intellect.mTrials, 208);
}

TEST_F(IntellectTest, PreferenceTargetsOneHitOrOneOrTwoAboveDifficultyPointEight) {
  auto field = Duel();
  Intellect easy(field.get(), 0.5f);
  easy.mBestHits = 1;
  EXPECT_FALSE(easy.IsBetter(2));
  EXPECT_TRUE(easy.IsBetter(1));  // a later trial wins a tie
  EXPECT_FALSE(easy.IsBetter(0));

  Intellect hard(field.get(), 0.9f);
  hard.mBestHits = 1;
  int better = 0;
  for (int i = 0; i < 200; ++i) better += hard.IsBetter(2);
  EXPECT_GT(better, 50);  // the target was 2 about half of the time
  EXPECT_LT(better, 150);
}

TEST_F(IntellectTest, AShotThatOnlyLosesOwnBallsBecomesAWeakPush) {
  auto field = Duel();
  Intellect intellect(field.get(), 0.09f);
  intellect.mBestOwnLoss = 1, intellect.mBestHits = 0;
  intellect.mBestVelocity = TVec2(0, 0.02f);
  intellect.Finish();
  EXPECT_NEAR(intellect.mBestVelocity.Length(), 0.004f, 1e-6f);

  Intellect fine(field.get(), 0.09f);
  fine.mBestOwnLoss = 1, fine.mBestHits = 1;
  fine.mBestVelocity = TVec2(0, 0.02f);
  fine.Finish();
  EXPECT_EQ(fine.mBestVelocity, TVec2(0, 0.02f));
}

TEST_F(IntellectTest, TheShotGoesToTheChosenBallOnlyIfItIsStillThere) {
  auto field = Duel();
  Intellect intellect(field.get(), 0.09f);
  RunSearch(intellect);
  int frames = 0;
  while (!intellect.IsShotApplied() && frames < 1000) intellect.UpdateShot(), ++frames;
  EXPECT_NEAR(frames, 100, 1);  // a hundred frames of aiming
  const int chosen = field->FindBall(intellect.mBestId);
  ASSERT_GE(chosen, 0);
  EXPECT_EQ(field->mBalls[chosen].mVelocity, intellect.mBestVelocity);
  EXPECT_FALSE(field->mBalls[chosen].mResting);
  EXPECT_TRUE(field->mShotInProgress);

  // Removed meanwhile: nobody is pushed, and the turn still passes back.
  auto other = Duel();
  Intellect late(other.get(), 0.09f);
  RunSearch(late);
  other->ScoreKnockOut(other->FindBall(late.mBestId));
  late.ApplyShot();
  for (const Ball& b : other->mBalls) EXPECT_EQ(b.mVelocity, TVec2());
  EXPECT_TRUE(other->mShotInProgress);
}

TEST_F(IntellectTest, TheTaskNeverDeletesItselfItsOwnerDoes) {
  image->header.kind = 1;  // the computer has no ball at all
  AddBall(0.3f, 0.9f, 0.03f, 0, 1);
  AddBall(0.6f, 0.9f, 0.03f, 0, 1);
  auto field = Build(9);
  TTaskList tasks;
  auto* intellect = new Intellect(field.get(), 0.09f);
  EXPECT_EQ(intellect->mBall, -1);
  tasks.Add(intellect);
  for (int i = 0; i < 5; ++i) tasks.Run(0);
  EXPECT_TRUE(tasks.Contains(intellect));  // it idles instead of ending
  EXPECT_TRUE(intellect->IsSearchDone());
  for (int i = 0; i < 200 && !intellect->IsShotApplied(); ++i) intellect->UpdateShot();
  EXPECT_TRUE(intellect->IsShotApplied());
  EXPECT_TRUE(tasks.Remove(intellect));
  delete intellect;
  tasks.Run(0);

  // Left in the list, the list deletes it once at its end.
  TTaskList owner;
  auto duel = Duel();
  owner.Add(new Intellect(duel.get(), 0.09f));
  owner.Run(0);
}
