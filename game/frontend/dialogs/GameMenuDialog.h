// GameMenuDialog: the menu opened from the game screen. Resume goes back to
// the board (Escape too), help shows the rules and returns to the same field,
// options opens the options dialog, quit leaves the game for the menu or the
// arcade screen, as the game mode says. Main thread only.
#pragma once

#include <array>
#include <memory>

#include "game/frontend/dialogs/CDialog.h"

class GameMenuDialog : public CDialog {
 public:
  enum Button : int { kResume = 0, kHelp = 1, kOptions = 2, kQuit = 3, kButtonCount = 4 };

  GameMenuDialog();
  ~GameMenuDialog() override;

  void Draw() override;
  void KeyChar(int key) override;
  void OnMouseDown(int x, int y) override;
  void OnMouseMove(int x, int y) override;

  ImageButton& GetButton(int which) const { return *mButtons[which]; }

 private:
  std::array<std::unique_ptr<ImageButton>, kButtonCount> mButtons;
};
