/*
 * Presents the full game with a text of bulleted items beside a slide show of four pictures, plus
 * buttons for downloading and for returning to the menu. Update runs the show as a cycle of
 * loading, cross-fading and holding, and Draw blends the two current pictures by the fade it left.
 */
#include "game/frontend/screens/MoreInfoScreen.h"

#include "engine/core/TRect.h"
#include "engine/texture/TTexture.h"
#include "game/frontend/screens/MenuScreen.h"
#include "game/frontend/screens/ScreenFactory.h"
#include "game/frontend/widgets/ColorTable.h"
#include "game/frontend/widgets/ImageButton.h"
#include "game/play/GameHelpers.h"
#include "game/playdraw/GameDrawing.h"
#include "game/playdraw/GameResources.h"
#include "game/playdraw/LaidOutText.h"
#include "ui/text/TTextLayout.h"

namespace {

constexpr int kTexButton = 12;
constexpr int kShotX = 176, kShotY = 283;
constexpr int kTextX = 380, kTextY = 205, kTextWidth = 350, kTextHeight = 300;
constexpr float kTextScale = 1.1f;
constexpr int kBulletX = 360;

}  // namespace

std::vector<int> UpsellBulletOffsets(const TTextLayout& layout, float scale) {
  std::vector<int> offsets;
  const char* text = layout.GetText().CStr();
  float top = 0;
  for (const auto& line : layout.Lines()) {
    const bool startsItem = offsets.empty() || line->runs.empty() || line->runs.front().first == 0 ||
                            text[line->runs.front().first - 1] == '\n';
    const float height = float(line->height) * scale;
    if (startsItem && !line->runs.empty()) offsets.push_back(int(top + height / 2));
    top += height;
  }
  return offsets;
}

MoreInfoScreen::MoreInfoScreen(int) {
  mBackground = TTexture::Get("moreinfoscreen/back", 0);
  TTextLayout* font = gRes.fonts[kFontCentred].get();
  mDownload =
      std::make_unique<ImageButton>(250, 533, GlobalTexture(kTexButton), font, GetText("download"), 0.7f);
  mClose = std::make_unique<ImageButton>(450, 533, GlobalTexture(kTexButton), font, GetText("close"), 0.7f);
  mDownload->SetColorSet(kDialogButtonColors);
  mClose->SetColorSet(kDialogButtonColors);
  mDefaultButton = mDownload.get();
  mCancelButton = mClose.get();
}

MoreInfoScreen::~MoreInfoScreen() = default;

void MoreInfoScreen::Update() {
  if (mShowState == kNextShot) {
    // The first time round, shot01 serves as the picture to fade from. With the counter at 0, the
    // show then goes on to 02, 03, 04 and back to 01.
    if (!mCurrent) mCurrent = TTexture::Get("moreinfoscreen/shot01", 0);
    mCounter = (mCounter + 1) % 4;
    mPrevious = mCurrent;
    mCurrent = TTexture::Get(TString::Format("moreinfoscreen/shot%02d", mCounter + 1), 0);
    mShowState = kCrossFading;
    mShotFade = 0;
  } else if (mShowState == kCrossFading) {
    // A fade takes about 100 ticks.
    mShotFade += 0.01f;
    if (mShotFade >= 1) mShotFade = 1, mShowState = kHolding;
  } else if (++mHoldTimer >= kHoldTicks) {
    mHoldTimer = 0;
    mShowState = kNextShot;
  }
}

void MoreInfoScreen::OnMouseDown(int, int) {
  if (mDownload->OnMouseDown()) {
    OpenDownloadPage();
  } else if (mClose->OnMouseDown()) {
    RequestScreen("MenuScreen", 0);
  }
}

void MoreInfoScreen::OnMouseMove(int x, int y) {
  mDownload->OnMouseMove(x, y);
  mClose->OnMouseMove(x, y);
}

void MoreInfoScreen::Draw() {
  DrawSpriteRotated(mBackground, 400, 300, 1, 1, 0);
  mDownload->Draw();
  mClose->Draw();
  // Until the first shots are loaded there is nothing to show. The two opacities add up to 1.
  if (mPrevious) {
    DrawSpriteRotated(mPrevious, kShotX, kShotY, 1 - mShotFade, 1, 0);
    if (mCurrent) DrawSpriteRotated(mCurrent, kShotX, kShotY, mShotFade, 1, 0);
  }
  const TColor& body = GetColor(kBodyTextColor);
  DrawText(GetText("become the zidudu vi ridezor"), kTextX, 165, 1.3f, body, -1);
  TTextLayout* layout = gRes.fonts[kFontLeft].get();
  if (!layout) return;
  layout->SetText(GetText("upsell text"));
  layout->SetColor(body);
  layout->SetSize(kTextWidth, kTextHeight);
  DrawLaidOutText(*layout, TRect(kTextX, kTextY, 800, 600), kTextScale, 0, 1.0f, nullptr);
  const TTextureRef& bullet = gRes.ballTextures[0];
  for (int offset : UpsellBulletOffsets(*layout, kTextScale)) {
    // Dividing by the art scale draws the ball at half its texture size.
    DrawSpriteRotated(bullet, kBulletX, float(kTextY + offset), 1, 0.5f / kArtScale, 0);
  }
}

std::unique_ptr<CScreen> MakeMoreInfoScreen(int argument) {
  return std::make_unique<MoreInfoScreen>(argument);
}
