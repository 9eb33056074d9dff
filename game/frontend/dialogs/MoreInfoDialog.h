// MoreInfoDialog ("MoreInfoDialog"): what the global score tables are, with
// an ok button and a link to the privacy policy (which returns here).
// Main thread only.
#pragma once

#include <memory>

#include "game/frontend/dialogs/CDialog.h"

class ImageButton;
class LinkButton;

class MoreInfoDialog : public CDialog {
 public:
  MoreInfoDialog();
  ~MoreInfoDialog() override;

  void Draw() override;
  void OnMouseDown(int x, int y) override;
  void OnMouseMove(int x, int y) override;

  ImageButton& OkButton() const { return *mOk; }
  LinkButton& PolicyLink() const { return *mPolicy; }

 private:
  std::unique_ptr<ImageButton> mOk;
  std::unique_ptr<LinkButton> mPolicy;
};
