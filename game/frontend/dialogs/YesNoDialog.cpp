/*
 * Asks for a yes or no and acts on the press. Pointer moves keep both buttons' state, KeyChar
 * narrows that state to the key's own button, and OnMouseDown carries out the answer.
 */
#include "game/frontend/dialogs/YesNoDialog.h"

#include "game/frontend/dialogs/DialogButtons.h"
#include "game/frontend/dialogs/DialogFactory.h"
#include "game/frontend/profiles/ProfileManager.h"
#include "game/frontend/widgets/ColorTable.h"
#include "game/play/GameHelpers.h"
#include "game/playdraw/GameResources.h"
#include "game/playdraw/LaidOutText.h"
#include "ui/text/TTextLayout.h"

namespace {

constexpr int kWarningHeight = 60;

}  // namespace

YesNoDialog::YesNoDialog(int argument)
    : mYes(MakeDialogButton(70, 100, GetText("yes"))), mNo(MakeDialogButton(225, 100, GetText("no"))) {
  mArgument = argument;
  SetSizeInTiles(2, 1);
  mTitle = GetText("start new game");
  mDefaultButton = &mYes;
  mCancelButton = &mNo;
}

void YesNoDialog::Draw() {
  if (TTextLayout* layout = gRes.fonts[kFontCentred].get()) {
    layout->SetColor(GetColor(kBodyTextColor));
    layout->SetText(GetText("new game warning"));
    layout->SetSize(mWidth - 100, kWarningHeight);
    DrawLaidOutText(*layout, TRect(50, 35, 800, 600), 0.9f, 0, 1, nullptr);
  }
  mYes.Draw();
  mNo.Draw();
}

void YesNoDialog::OnMouseDown(int, int) {
  if (mYes.OnMouseDown()) {
    // The reset comes before the story screen is requested. It restores 3 lives, sets the level to
    // -1 and raises the run number, so the new run's scores get a label of their own.
    if (ProfileManager* profiles = GetProfileManager()) profiles->ResetAdventure();
    CloseToScreen("StoryScreen", 0);
  } else if (mNo.OnMouseDown()) {
    CloseToDialog("StartDialog", 0);
  }
}

void YesNoDialog::OnMouseMove(int x, int y) {
  mYes.OnMouseMove(x, y);
  mNo.OnMouseMove(x, y);
}

void YesNoDialog::KeyChar(int key) {
  // The button states are touched only while the dialog is open; the base class gets the key
  // either way.
  if (IsOpen()) KeepOnlyKeyButton(key, mDefaultButton, mCancelButton, {&mYes, &mNo});
  CDialog::KeyChar(key);
}

std::unique_ptr<CDialog> MakeYesNoDialog(int argument) {
  return std::make_unique<YesNoDialog>(argument);
}
