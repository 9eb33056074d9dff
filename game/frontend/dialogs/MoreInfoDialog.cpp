/*
 * Shows a block of text with an ok button and a policy link below it. The widgets and the body
 * text share one centred font object, so Draw sets its text, colour and size anew each time
 * instead of relying on what the last user left.
 */
#include "game/frontend/dialogs/MoreInfoDialog.h"

#include "engine/core/TRect.h"
#include "game/frontend/dialogs/DialogFactory.h"
#include "game/frontend/widgets/ColorTable.h"
#include "game/frontend/widgets/ImageButton.h"
#include "game/frontend/widgets/LinkButton.h"
#include "game/play/GameHelpers.h"
#include "game/playdraw/GameResources.h"
#include "game/playdraw/LaidOutText.h"
#include "ui/text/TTextLayout.h"

namespace {
constexpr int kTexButton = 12;
}

MoreInfoDialog::MoreInfoDialog() {
  // The size has to be set first, because both widgets are placed upwards from the bottom edge
  // through mHeight.
  SetSizeInTiles(2, 2);
  TTextLayout* font = gRes.fonts[kFontCentred].get();
  mOk =
      std::make_unique<ImageButton>(155, mHeight - 50, GlobalTexture(kTexButton), font, GetText("ok"), 0.7f);
  mOk->SetColorSet(kDialogButtonColors);
  mPolicy = std::make_unique<LinkButton>(132, mHeight - 83, 180, 28, font, GetText("privacy policy"), 0.9f);
  // Enter and Escape both stand for ok. These pointers do not own the button, so mOk must exist
  // before they are set and must not be replaced later.
  mDefaultButton = mOk.get();
  mCancelButton = mOk.get();
}

MoreInfoDialog::~MoreInfoDialog() = default;

void MoreInfoDialog::Draw() {
  if (TTextLayout* layout = gRes.fonts[kFontCentred].get()) {
    layout->SetText(GetText("more info text"));
    layout->SetColor(GetColor(kBodyTextColor));
    layout->SetSize(mWidth - 80, mHeight - 50);
    DrawLaidOutText(*layout, TRect(40, 0, 800, 600), 0.9f, -3, 1.0f, nullptr);
  }
  mOk->Draw();
  mPolicy->Draw();
}

void MoreInfoDialog::OnMouseDown(int, int) {
  if (mOk->OnMouseDown()) {
    Close();
  } else if (mPolicy->OnMouseDown()) {
    CloseToDialog("PolicyDialog", 1);
  }
}

void MoreInfoDialog::OnMouseMove(int x, int y) {
  mOk->OnMouseMove(x, y);
  mPolicy->OnMouseMove(x, y);
}

std::unique_ptr<CDialog> MakeMoreInfoDialog() {
  return std::make_unique<MoreInfoDialog>();
}
