#include "game/frontend/dialogs/CreditsDialog.h"

#include <algorithm>

#include "engine/services/Settings.h"
#include "engine/texture/TTexture.h"
#include "game/frontend/dialogs/DialogButtons.h"
#include "game/frontend/dialogs/DialogFactory.h"
#include "game/frontend/widgets/ColorTable.h"
#include "game/play/GameHelpers.h"
#include "game/playdraw/GameDrawing.h"
#include "game/playdraw/GameResources.h"
#include "game/playdraw/LaidOutText.h"
#include "ui/text/TTextLayout.h"

namespace {

constexpr float kScrollStep = 0.0002f;
constexpr int kTextLeft = 50, kTextTop = 62;
constexpr int kVersionX = 50;
constexpr float kVersionScale = 0.7f;

// The decoration with its last texel column left out, as the frame art wants.
void DrawDecoration(const std::shared_ptr<TTexture>& texture, int x, int y) {
  if (!texture) return;
  DrawSpriteRect(texture, static_cast<float>(x), static_cast<float>(y), 0, 0, texture->GetWidth() - 1,
                 texture->GetHeight(), 1);
}

}  // namespace

TString CreditsDialog::ScrollTextOf(const TString& credits, int leading) {
  TString text;
  // Each leading line holds a blank: the layout gives a line without any
  // character no height, and these lines must take one line's room each.
  for (int i = 0; i < leading; ++i) text += " \n";
  return text + credits;
}

int CreditsDialog::LeadingLinesOf(int boxTop, int enterY, int lineHeight) {
  if (lineHeight <= 0 || enterY <= boxTop) return 0;
  return (enterY - boxTop) / lineHeight;
}

int CreditsDialog::ScrollLinesOf(int leading, int lines) {
  return std::max(0, leading) + std::max(0, lines);
}

CreditsDialog::CreditsDialog(int argument) : mOk(MakeDialogButton(150, 270, GetText("ok"))) {
  mArgument = argument;
  SetSizeInTiles(2, 2);
  mTitle = GetText("credits");
  mTop = TTexture::Get("creditsdialog/top", 0);
  mBottom = TTexture::Get("creditsdialog/bottom", 0);
  mDefaultButton = &mOk;
  mCancelButton = &mOk;
  const TString credits = GetText("credits text");
  const TColor ink = GetColor(kBodyTextColor);
  mLayout.reset(CreateTextLayout(credits, mWidth - 100, mHeight - 80, TTextLayout::kCenter, kGameFontFile,
                                 kGameFontSize, &ink));
  const int lines = mLayout ? mLayout->GetLineCount() : 0;
  // Starting a whole text's height below the box, the credits would leave it
  // empty for most of a pass: they start where the lower decoration begins.
  const int leading = LeadingLinesOf(kTextTop, LowerDecorationTop(), mLayout ? mLayout->GetFontSize() : 0);
  mScrollText = ScrollTextOf(credits, leading);
  mScrollLines = ScrollLinesOf(leading, lines);
  mVersionText = TString("v") + GetConfig("version");
}

CreditsDialog::~CreditsDialog() = default;

void CreditsDialog::OnUpdate() {
  mScroll += kScrollStep;
  if (mScroll > 1) mScroll = 0;
}

void CreditsDialog::Draw() {
  if (mLayout) {
    mLayout->SetText(mScrollText);
    mLayout->SetColor(GetColor(kBodyTextColor));
    mLayout->SetSize(mWidth - 100, mHeight);
    mLayout->SetFirstLine(static_cast<float>(mScrollLines) * mScroll);
    DrawLaidOutText(*mLayout, TRect(kTextLeft, kTextTop, 800, mHeight - 3), 1.0f, 0, 1, nullptr);
    mLayout->SetFirstLine(0);
  }
  DrawDecoration(mTop, DecorationLeft(), UpperDecorationTop());
  DrawDecoration(mBottom, DecorationLeft(), LowerDecorationTop());
  DrawText(mVersionText, kVersionX, static_cast<float>(mHeight - 20), kVersionScale, GetColor(kBodyTextColor),
           -1);
  mOk.Draw();
}

// The decorations stand where they would on a full display with the dialog
// centred, and cover the text where it comes in and goes out.
int CreditsDialog::DecorationLeft() const {
  return 231 - (800 - mWidth) / 2;
}
int CreditsDialog::UpperDecorationTop() const {
  return 169 - (600 - mHeight) / 2;
}
int CreditsDialog::LowerDecorationTop() const {
  return 378 - (600 - mHeight) / 2;
}

void CreditsDialog::OnMouseDown(int, int) {
  if (mOk.OnMouseDown()) CloseToDialog("OptionsDialog", mArgument);
}

void CreditsDialog::OnMouseMove(int x, int y) {
  mOk.OnMouseMove(x, y);
}

std::unique_ptr<CDialog> MakeCreditsDialog(int argument) {
  return std::make_unique<CreditsDialog>(argument);
}
