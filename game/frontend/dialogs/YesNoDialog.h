// YesNoDialog: the question before a new adventure replaces the one in
// progress. "yes" (Enter) resets the adventure and goes to the story screen;
// "no" (Escape) goes back to the start dialog and changes nothing. Main thread
// only.
#pragma once

#include "game/frontend/dialogs/CDialog.h"
#include "game/frontend/widgets/ImageButton.h"

class YesNoDialog : public CDialog {
 public:
  explicit YesNoDialog(int argument);

  void Draw() override;
  void OnMouseDown(int x, int y) override;
  void OnMouseMove(int x, int y) override;
  void KeyChar(int key) override;

  const ImageButton& YesButton() const { return mYes; }
  const ImageButton& NoButton() const { return mNo; }

 private:
  ImageButton mYes;
  ImageButton mNo;
};
