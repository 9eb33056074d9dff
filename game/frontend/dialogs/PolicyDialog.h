// PolicyDialog: the privacy notice for score submission and "ok" (also Enter
// and Escape). Opened from the high-score screen (argument 0: "ok" closes it)
// and from the more-info dialog (argument 1: "ok" goes back there). Main
// thread only.
#pragma once

#include "game/frontend/dialogs/CDialog.h"
#include "game/frontend/widgets/ImageButton.h"

class PolicyDialog : public CDialog {
 public:
  explicit PolicyDialog(int argument);

  void Draw() override;
  void OnMouseDown(int x, int y) override;
  void OnMouseMove(int x, int y) override;

  const ImageButton& OkButton() const { return mOk; }

 private:
  ImageButton mOk;
};
