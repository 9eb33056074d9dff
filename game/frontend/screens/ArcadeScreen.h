// ArcadeScreen ("ArcadeScreen"): picks a level to replay outside the
// adventure, in single-level mode (argument 0: levels 0-8 in a ring) or
// challenge mode (1: the challenge level), with a live preview of the level
// in the small board, its place, number and the player's best there, and the
// lock of levels the adventure has not reached. Main thread only.
#pragma once

#include <memory>

#include "engine/core/TString.h"
#include "game/frontend/screens/CScreen.h"

class ImageButton;
class PlayField;
class TTexture;

// The word that opens every arcade level when cheats are on (typed in any case).
inline constexpr char kArcadeCheatWord[] = "obelisk";

class ArcadeScreen : public CScreen {
 public:
  // Preview phases.
  static constexpr int kFadingIn = 0, kShown = 1, kFadingOut = 2, kRebuild = 3;

  explicit ArcadeScreen(int mode);
  ~ArcadeScreen() override;

  void Draw() override;
  void Update() override;
  void OnMouseDown(int x, int y) override;
  void OnMouseMove(int x, int y) override;
  void OnKeyChar(int key) override;
  // Replaces the preview by the selected level's, silent and spending nothing.
  virtual void BuildPreview();

  void UpdateTexts();
  void UpdateLock();

  int GetSelectedLevel() const;
  bool IsLocked() const { return mLocked; }
  int GetPhase() const { return mPhase; }
  float GetAlpha() const { return mAlpha; }
  const PlayField* GetPreview() const { return mPreview.get(); }
  const TString& GetTitle() const { return mTitle; }
  const TString& GetPlace() const { return mPlace; }
  const TString& GetBest() const { return mBest; }

  enum ButtonIndex : int { kPlay, kBack, kSwitchMode, kPrevious, kNext, kButtonCount };
  ImageButton& Button(int which) const { return *mButtons[which]; }

 private:
  bool IsChallengeMode() const { return mMode == 1; }
  void StepLevel(int delta);
  void DrawLockedOverlay() const;
  void DrawTexts() const;
  float TitleScale() const;

  std::shared_ptr<TTexture> mBackground;
  std::shared_ptr<TTexture> mCurtain;
  std::unique_ptr<ImageButton> mButtons[kButtonCount];
  std::unique_ptr<PlayField> mPreview;
  int mPhase = kFadingIn;
  float mAlpha = 0;
  TString mTitle, mPlace, mBest;
  bool mLocked = false;
  TString mTypedKeys;
};
