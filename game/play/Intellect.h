// The computer opponent of a challenge level. On its turn the game screen adds
// one Intellect to a task list. Spread over frames, it tries shots for each of
// its balls at a series of angles on a simulation copy of the field (at most
// 101 simulated steps per frame), keeps the best by its preference, then aims
// for a hundred frames and pushes the chosen ball on the real field.
//
// Ownership is single: Run never ends the task by itself (it idles once the
// search is done); whoever added it removes it from the list when
// IsShotApplied() and deletes it. The copy shares nothing mutable with the real
// field; the real field is written only by ApplyShot.
#pragma once

#include <cstdint>

#include "engine/core/TTask.h"
#include "engine/core/TVec.h"
#include "game/play/PlayField.h"

// Simulated steps per frame, and the most one trial may take before it counts
// as it stands (a ball circling a hole, a wall that keeps pushing).
inline constexpr int kStepsPerFrame = 101;
inline constexpr int kTrialStepLimit = 3000;

class Intellect : public TTask {
 public:
  // `field` must outlive the task. Difficulty is the level number / 100.
  Intellect(PlayField* field, float difficulty);

  bool Run() override;
  // True when a trial that hit `hits` player marbles is preferred to the best so far.
  bool IsBetter(int hits);
  void Finish();
  // Once per frame while the shot is not applied: panel fade and aiming.
  void UpdateShot();
  void ApplyShot();
  bool IsShotApplied() const { return mShotApplied; }
  bool IsSearchDone() const { return mSearchDone; }
  // The thinking panel and, once the search is done, the aim on the chosen
  // ball; defined by the field drawing (game/playdraw).
  void Draw() const;
  void DrawThinking() const;

  int mBall = -1;
  float mAngle = 0;
  PlayField* mField;
  PlayField mSimulation;
  bool mSearchDone = false;
  bool mShotApplied = false;
  int mBestBall = -1;
  uint32_t mBestId = 0;
  TVec2 mBestVelocity;
  int mBestOwnLoss = 255;
  int mBestHits = 0;
  float mAimProgress = 0;
  float mAimFade = 0;
  float mPhase = 0;
  float mPanelAlpha = 0;
  float mProgress = 0;
  float mDifficulty = 0;
  bool mNewTrial = true;
  TVec2 mTrialVelocity;
  int mTrialSteps = 0;  // simulated steps of the trial under way
  int mTrials = 0;      // trials completed
  int mTrialStepLimit = kTrialStepLimit;

 private:
  int NextComputerBall(int after) const;
  int ComputerBalls() const;
};

