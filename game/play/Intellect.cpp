/*
 * Searches for the computer's shot by trial: each trial copies the real field, pushes one computer
 * ball at the current angle and simulates until everything rests or the step limit is reached. Run
 * compares the losses of both sides with the best trial so far, then moves on to the next angle or
 * ball. Once the search is done, UpdateShot counts the aiming down and ApplyShot pushes the chosen
 * ball. Run and UpdateShot must both be called repeatedly, as each does one frame's share.
 */
#include "game/play/Intellect.h"

#include <cmath>
#include <cstdlib>
#include <numbers>

#include "game/play/PlayRandom.h"

namespace {

constexpr float kTwoPi = 2 * std::numbers::pi_v<float>;

void CountSides(const PlayField& field, int* player, int* computer) {
  *player = *computer = 0;
  for (const Ball& b : field.mBalls) (b.mOwner ? *player : *computer)++;
}

}  // namespace

Intellect::Intellect(PlayField* field, float difficulty)
    : mField(field), mSimulation(*field), mDifficulty(difficulty) {
  // Every trial starts from a fresh copy like this one, so no trial sees the damage of another.
  mSimulation.CopyForSimulation(*field);
  mBall = NextComputerBall(-1);
  mBestBall = mBall;
  if (mBall >= 0) mBestId = field->mBalls[mBall].mId;
}

int Intellect::NextComputerBall(int after) const {
  for (int i = after + 1; i < static_cast<int>(mField->mBalls.size()); ++i)
    if (!mField->mBalls[i].mOwner) return i;
  return -1;
}

int Intellect::ComputerBalls() const {
  int player = 0, computer = 0;
  CountSides(*mField, &player, &computer);
  return computer;
}

bool Intellect::Run() {
  // Covers a field without computer balls (index -1) and one that has shrunk below the index since
  // the last call. The best shot found so far stands.
  if (mBall < 0 || mBall >= static_cast<int>(mField->mBalls.size())) {
    mSearchDone = true;
    return true;
  }
  if (mSearchDone) return true;
  if (mNewTrial) {
    mSimulation.CopyForSimulation(*mField);
    // Random speed from 0.015 to 0.0249 board units per step.
    const float speed = static_cast<float>(PlayRand() % 100 + 150) / 10000;
    mTrialVelocity = TVec2(std::cos(mAngle), std::sin(mAngle)) * speed;
    Ball& ball = mSimulation.mBalls[mBall];
    ball.mVelocity = mTrialVelocity;
    ball.mResting = false;
    mTrialSteps = 0;
  }
  for (int steps = 0; !mSimulation.AllResting() && mTrialSteps < mTrialStepLimit; ++mTrialSteps) {
    // The frame's share is used up: with mNewTrial false, the next call resumes this simulation
    // instead of copying the field again.
    if (steps == kStepsPerFrame) {
      mNewTrial = false;
      return true;
    }
    mSimulation.Update();
    ++steps;
  }

  mNewTrial = true;
  ++mTrials;
  int realPlayer = 0, realComputer = 0, simPlayer = 0, simComputer = 0;
  CountSides(*mField, &realPlayer, &realComputer);
  CountSides(mSimulation, &simPlayer, &simComputer);
  mSimulation.CountBalls();
  const int ownLoss = realComputer - simComputer;
  const int hits = realPlayer - simPlayer;
  // A trial must be at least as good on both counts, so ties go to the later trial. The initial
  // loss of 255 lets nearly any first result through.
  if (IsBetter(hits) && mBestOwnLoss >= ownLoss) {
    mBestBall = mBall;
    mBestId = mField->mBalls[mBall].mId;
    mBestVelocity = mTrialVelocity;
    mBestOwnLoss = ownLoss;
    mBestHits = hits;
  }

  const float n = static_cast<float>(realComputer > 0 ? realComputer : 1);
  // More balls mean coarser angles for each, higher difficulty finer ones. With 3 balls and
  // difficulty 0.5 the divisor is 5 + 10 + 5 = 20, about 40 trials per full turn.
  const float step = std::numbers::pi_v<float> / (15 / n + 10 + 10 * mDifficulty);
  mAngle += step;
  mProgress += step / kTwoPi / n;
  if (mAngle < kTwoPi) return true;
  mAngle = 0;
  const int next = NextComputerBall(mBall);
  if (next >= 0) {
    mBall = next;
    mAimFade = 0;
    return true;
  }
  mSearchDone = true;
  Finish();
  return true;
}

bool Intellect::IsBetter(int hits) {
  int target = 1;
  if (mDifficulty > 0.8f) target = 1 + PlayRand() % 2;
  // Closeness to the target counts, not the number of hits: with target 1 and a best of 0 hits, a
  // trial with 2 hits is preferred but one with 3 is not.
  return std::abs(mBestHits - target) >= std::abs(hits - target);
}

void Intellect::Finish() {
  // When the best shot only costs own balls, or no trial was ever kept (loss still 255), a weak
  // push in a random direction replaces it.
  if (mBestOwnLoss > 0 && mBestHits == 0) {
    const float r = static_cast<float>(PlayRand() % 360) * std::numbers::pi_v<float> / 180;
    mBestVelocity = TVec2(std::cos(r), std::sin(r)) * 0.004f;
  }
}

void Intellect::UpdateShot() {
  mPanelAlpha += 0.01f;
  // The cap makes the thinking panel fade out exactly as the aim fades in.
  if (mPanelAlpha > 1 - mAimFade) mPanelAlpha = 1 - mAimFade;
  if (!mSearchDone) return;
  mAimFade += 0.01f;
  if (mAimFade > 1) mAimFade = 1;
  mPhase += 0.002f;
  if (mPhase >= 1) mPhase = 0;
  mAimProgress += 0.01f;
  // Progress stays at 1 from here on, so a further call would push the ball again; callers stop
  // once IsShotApplied is true.
  if (mAimProgress >= 1) {
    ApplyShot();
    mAimProgress = 1;
    mShotApplied = true;
  }
}

// The chosen ball is looked up again by its id: a ball removed meanwhile is not
// pushed (and no other ball in its place). The turn passes back either way.
void Intellect::ApplyShot() {
  if (mBestBall >= 0) {
    const int index = mField->FindBall(mBestId);
    Ball* ball = mField->GetBall(index);
    if (ball && !ball->mOwner) {
      ball->mVelocity = mBestVelocity;
      ball->mResting = false;
    }
  }
  mField->mShotInProgress = true;
}
