// LevelCompleteDialog: the dialog the game screen opens when a level is won.
//
// Opening it advances the adventure at once (so closing the game here keeps
// the progress). It counts the six result lines in over 200 ticks, each value
// turning in from a picture made when the dialog opens, and leaves by one of
// its buttons: that records the score in the local tables (the adventure's
// running total, and the level's own best), tells the host page in the first
// web edition, and leads on to the next level, the story page before a master
// challenge, the menu, the arcade screen or, after the last level of the
// adventure, the more-info screen. Main thread only.
#pragma once

#include <array>
#include <memory>

#include "engine/core/TString.h"
#include "game/frontend/dialogs/CDialog.h"

class TTexture;

class LevelCompleteDialog : public CDialog {
 public:
  static constexpr int kLines = 6;
  // The count-in runs from 0 to kLines, kCountStep a tick.
  static constexpr float kCountStep = 0.03f;
  // The level of the adventure after which it is over (0-based levels 0 to 9 played).
  static constexpr int kLastAdventureLevel = 10;

  LevelCompleteDialog();
  ~LevelCompleteDialog() override;

  void Draw() override;
  void OnUpdate() override;
  void KeyChar(int key) override;
  void OnMouseDown(int x, int y) override;
  void OnMouseMove(int x, int y) override;

  // The value text of a result line, from the level results the field left.
  static TString ValueText(int line);
  // The running total with this level: total + level score + extra bonus.
  static int TotalScore();
  // How far line `line` has come in at count-in progress `count`: below 0
  // not yet shown, from 0 to 1 turning in, 1 and above shown as text.
  static float LineShare(float count, int line);

  float GetCount() const { return mCount; }
  ImageButton& GetQuitButton() const { return *mQuitButton; }
  ImageButton& GetContinueButton() const { return *mContinueButton; }
  const std::shared_ptr<TTexture>& GetValueTexture(int line) const { return mValueTextures[line]; }

 private:
  void AdvanceAdventure();
  void MakeValueTextures();
  void OnQuit();
  void RecordResult();
  void RecordLevelBest();

  std::unique_ptr<ImageButton> mQuitButton;
  std::unique_ptr<ImageButton> mContinueButton;
  float mCount = 0;
  std::array<std::shared_ptr<TTexture>, kLines> mValueTextures;
};
