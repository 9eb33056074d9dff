/*
 * Draws the privacy text over a panel with one ok button. Pointer moves set the button's state, a
 * press is judged by that state and not by its coordinates, and the stored argument picks what
 * follows.
 */
#include "game/frontend/dialogs/PolicyDialog.h"

#include "game/frontend/dialogs/DialogButtons.h"
#include "game/frontend/dialogs/DialogFactory.h"
#include "game/frontend/widgets/ColorTable.h"
#include "game/play/GameHelpers.h"
#include "game/playdraw/GameResources.h"
#include "game/playdraw/LaidOutText.h"
#include "ui/text/TTextLayout.h"

namespace {

// The ok button's height above the panel's foot.
constexpr int kOkRise = 50;

}  // namespace

PolicyDialog::PolicyDialog(int argument) : mOk(MakeDialogButton(155, 0, GetText("ok"))) {
  mArgument = argument;
  SetSizeInTiles(2, 2);
  // mOk is built in the initialiser list, before SetSizeInTiles has run, so its y starts at 0 and
  // gets its real value here.
  mOk.y = mHeight - kOkRise;
  mDefaultButton = &mOk;
  mCancelButton = &mOk;
}

void PolicyDialog::Draw() {
  if (TTextLayout* layout = gRes.fonts[kFontCentred].get()) {
    layout->SetText(GetText("privacy policy text"));
    layout->SetColor(GetColor(kBodyTextColor));
    layout->SetSize(mWidth - 80, mHeight - 50);
    DrawLaidOutText(*layout, TRect(40, 0, 800, 600), 0.9f, 0, 1, nullptr);
  }
  mOk.Draw();
}

void PolicyDialog::OnMouseDown(int, int) {
  if (!mOk.OnMouseDown()) return;
  if (mArgument == 1) {
    CloseToDialog("MoreInfoDialog", 0);
  } else {
    Close();
  }
}

void PolicyDialog::OnMouseMove(int x, int y) {
  mOk.OnMouseMove(x, y);
}

std::unique_ptr<CDialog> MakePolicyDialog(int argument) {
  return std::make_unique<PolicyDialog>(argument);
}
