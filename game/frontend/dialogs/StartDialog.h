// StartDialog: the dialog the menu's start button opens. It offers the
// adventure (a new game, or continuing the one under way) and the two arcade
// modes, with a one-line hint for the button under the pointer.
//
// With no adventure under way continue is disabled and Enter starts a new
// game; otherwise Enter continues. Escape goes back. An adventure already
// finished is reset when the dialog opens. Main thread only.
#pragma once

#include <array>
#include <memory>

#include "engine/core/TString.h"
#include "game/frontend/dialogs/CDialog.h"

class ImageButton;

class StartDialog : public CDialog {
 public:
  // The buttons, in the order they are asked about a click.
  enum Button : int { kNewGame, kContinue, kSingleGame, kChallenge, kBack, kButtonCount };

  StartDialog();
  ~StartDialog() override;

  void Draw() override;
  void OnMouseDown(int x, int y) override;
  void OnMouseMove(int x, int y) override;
  void KeyChar(int key) override;

  const ImageButton& GetButton(Button which) const { return *mButtons[which]; }
  ImageButton* GetDefaultButton() const { return mDefaultButton; }
  const TString& GetHint() const { return mHint; }

 private:
  void ActOn(Button which);
  void DrawHintFrame() const;

  std::array<std::unique_ptr<ImageButton>, kButtonCount> mButtons;
  TString mHint;
};
