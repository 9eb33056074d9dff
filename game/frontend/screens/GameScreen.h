// GameScreen: the screen a level is played on, in the adventure and in both
// arcade modes.
//
// It takes the current play field from the game-wide slot (building one for
// its level when the slot is empty), feeds it the player's input, steps and
// draws it, runs the computer opponent on challenge turns, pauses, opens the
// game menu, and turns the end of a level into the level-complete dialog or,
// when the player has no marble left, into the game-over fade and the next
// screen. Main thread only.
#pragma once

#include <memory>

#include "game/frontend/screens/CScreen.h"

class Intellect;
class PlayField;

class GameScreen : public CScreen {
 public:
  explicit GameScreen(int level);
  ~GameScreen() override;

  void Draw() override;
  void Update() override;
  void OnMouseDown(int x, int y) override;
  void OnMouseUp(int x, int y) override;
  void OnMouseMove(int x, int y) override;
  // Space, P and F1 toggle the pause; every key then reaches the field (its
  // cheat words).
  void OnKeyChar(int key) override;
  void OnWheel(bool forward) override;

  bool IsPaused() const { return mPaused; }
  float GetGameOverFade() const { return mGameOverFade; }
  // Null while no computer turn is under way.
  Intellect* GetOpponent() const { return mOpponent.get(); }
  ImageButton& GetMenuButton() const { return *mMenuButton; }
  ImageButton& GetPauseButton() const { return *mPauseButton; }

  // Where the buttons sit on the display.
  static constexpr int kMenuX = 689, kMenuY = 558;
  static constexpr int kPauseX = 4, kPauseY = 559;
  // Game-over fade per tick: about 333 ticks from the lost level to the next screen.
  static constexpr float kGameOverStep = 0.003f;

 private:
  void TogglePause();
  void StepGameOver(PlayField& field);
  void LeaveLostLevel(const PlayField& field);
  void StartOpponent(PlayField& field);
  void StopOpponent();
  // The papyrus panel in the middle of the display with a text on it.
  void DrawPanel(const TString& text, float alpha) const;
  // Nothing steps or takes the pointer while a dialog is open or coming, or
  // once the next screen has been asked for.
  bool IsHeld() const;

  std::unique_ptr<ImageButton> mMenuButton;
  std::unique_ptr<ImageButton> mPauseButton;
  // Owned here alone; the task list runs it through a proxy that ends itself
  // once the opponent is gone (see StartOpponent).
  std::shared_ptr<Intellect> mOpponent;
  float mGameOverFade = 0;
};
