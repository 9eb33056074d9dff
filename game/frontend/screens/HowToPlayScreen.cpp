/*
 * Shows the rules on two pages, with small looping demonstrations beside the texts. The
 * constructor splits its argument into page and origin, and the page button requests this same
 * screen with another argument instead of switching pages in place. Update moves four loop phases
 * between 0 and 1, and the demonstrations work out their positions and opacities from those phases
 * and their arguments, so drawing changes none of the screen's own state. The click handler
 * records how the screen is left, and the destructor reads that to decide whether the play field
 * is kept.
 */
#include "game/frontend/screens/HowToPlayScreen.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/TRect.h"
#include "engine/host/HostChannel.h"
#include "engine/render/TRenderer.h"
#include "engine/texture/TTexture.h"
#include "game/frontend/profiles/ProfileManager.h"
#include "game/frontend/screens/PlayFieldSlot.h"
#include "game/frontend/screens/ScreenFactory.h"
#include "game/frontend/widgets/ColorTable.h"
#include "game/frontend/widgets/ImageButton.h"
#include "game/play/BoardObjects.h"
#include "game/play/GameHelpers.h"
#include "game/play/GameState.h"
#include "game/playdraw/GameDrawing.h"
#include "game/playdraw/GameResources.h"
#include "game/playdraw/LaidOutText.h"
#include "ui/text/TTextLayout.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kTexButton = 12, kTexArrow = 38, kTexCircle = 39;
constexpr int kTexDemoPowerBar = 65, kTexDemoPowerBarFull = 66, kTexBonusPlate = 67;

TColor Brown(float alpha) {
  return TColor(115 / 255.0f, 54 / 255.0f, 15 / 255.0f, alpha);
}

// A game font in a box of w x h drawn at (x, y).
void DrawBoxText(int font, const TString& text, int x, int y, int w, int h, float scale, int spacing) {
  // The layout belongs to gRes and is used by other screens and by the buttons too, so text,
  // colour and size are set again on each call. A font that is not there draws nothing.
  TTextLayout* layout = gRes.fonts[font].get();
  if (!layout) return;
  layout->SetText(text);
  layout->SetColor(Brown(1));
  layout->SetSize(w, h);
  DrawLaidOutText(*layout, TRect(x, y, x + w, y + h), scale, spacing, 1, nullptr);
}

// Centred on (x, y) at `scale` times the texture's own size: the
// demonstrations' pictures are sized in texture pixels, not at the art scale.
void DrawCentred(const TTextureRef& texture, float x, float y, float alpha, float scale, float angle = 0) {
  DrawSpriteRotated(texture, x, y, alpha, scale / kArtScale, angle);
}

// Added to what lies below; `spriteScale` is a sprite's, times the art scale.
void DrawAdditiveSprite(const TTextureRef& texture, float x, float y, float alpha, float spriteScale,
                        float angle = 0) {
  TRenderer* renderer = TRenderer::Instance();
  renderer->SetBlendMode(kBlendAdditive);
  DrawSpriteRotated(texture, x, y, alpha, spriteScale, angle);
  // The blend mode is renderer state: left additive, it would also apply to the sprites drawn
  // after this one.
  renderer->SetBlendMode(kBlendNormal);
}

// Added to what lies below, centred at `scale` times the texture's own size.
void DrawAdditive(const TTextureRef& texture, float x, float y, float alpha, float scale, float angle = 0) {
  DrawAdditiveSprite(texture, x, y, alpha, scale / kArtScale, angle);
}

TTextureRef OwnMarble() {
  return gRes.ownMarbleTextures[0];
}
TTextureRef FirstBall() {
  return gRes.ballTextures[0];
}

// Moves a loop position on by `step`, back to 0 past the end.
void StepPhase(float& phase, float step) {
  phase += step;
  // What exceeds 1 is dropped, so a loop restarts at exactly 0. A step of 0.005 gives a loop of
  // about 200 ticks.
  if (phase > 1) phase = 0;
}

}  // namespace

HowToPlayScreen::HowToPlayScreen(int argument) {
  // An argument of 1002 gives the second page with origin 2; an argument of 1 gives the first page
  // with origin 1.
  mPage = argument >= kSecondPage;
  mOrigin = mPage ? argument - kSecondPage : argument;
  mBackground = TTexture::Get("howtoplayscreen/back", 0);
  TTextLayout* font = gRes.fonts[kFontCentred].get();
  mClose = std::make_unique<ImageButton>(505, 554, GlobalTexture(kTexButton), font,
                                         GetText(mOrigin == kBeforeFirstLevel ? "continue" : "close"), 0.7f);
  mMore = std::make_unique<ImageButton>(161, 554, GlobalTexture(kTexButton), font,
                                        GetText(mPage ? "back" : "more"), 0.7f);
  mClose->SetColorSet(kDialogButtonColors);
  mMore->SetColorSet(kDialogButtonColors);
  // Before the first level, closing is the way on into the game, so that button is the default and
  // no cancel button is set. Otherwise the page button is the default and closing is the cancel
  // action.
  if (mOrigin == kBeforeFirstLevel) {
    mDefaultButton = mClose.get();
  } else {
    mDefaultButton = mMore.get();
    mCancelButton = mClose.get();
  }
  // The wall, the hole and the teleport are the play objects themselves, placed in field
  // coordinates, while the demonstrations below take screen pixels.
  mWall = std::make_unique<Wall>(0, kWallFixed);
  SetFieldGeometry(0);
  for (const TVec2& p :
       {TVec2(0.59f, 0.33f), TVec2(0.59f, 0.43f), TVec2(0.69f, 0.33f), TVec2(0.69f, 0.43f)}) {
    mWall->AddPoint(p);
  }
  mBlackHole = std::make_unique<BlackHole>(TVec2(0.64f, 0.58f), 0.1f, 0);
  mTeleport = std::make_unique<Teleport>(TVec2(0.64f, 0.78f), 0.025f);
}

// A field kept for the return to the game lives on only while the way leads
// back to it: through another page, or the close button towards the game.
HowToPlayScreen::~HowToPlayScreen() {
  // Turning the page leaves mClosing false, so without this test the field would be dropped on the
  // way to the other page.
  if (mNextScreenName == "HowToPlayScreen") return;
  if (!(mClosing && mOrigin == kFromGame)) DropPlayField();
}

void HowToPlayScreen::Update() {
  // These three move on while either page is up, although only the first page draws them.
  mWall->Update();
  mBlackHole->Update();
  mTeleport->Update();
  StepPhase(mSelectPhase, 0.005f);
  StepPhase(mPowerPhase, 0.005f);
  StepPhase(mShotPhase, 0.006f);
  StepPhase(mGlowPhase, 0.003f);
}

void HowToPlayScreen::OnMouseDown(int, int) {
  if (mClose->OnMouseDown()) {
    mClosing = true;
    if (mOrigin == kFromMenu) {
      RequestScreen("MenuScreen", 0);
    } else if (mOrigin == kBeforeFirstLevel) {
      ProfileManager* profiles = GetProfileManager();
      // Without a profile manager the level argument falls back to 0.
      RequestScreen("GameScreen", profiles ? profiles->GetAdvLevelNum() : 0);
      if (gCorvexEdition) HostGameReady("Adventure");
    } else {
      RequestScreen("GameScreen", 0);
    }
  }
  if (mMore->OnMouseDown()) {
    mClosing = false;
    // The origin survives the turn: from the game menu, 2 becomes 1002, and "back" on the second
    // page asks for 2 again.
    RequestScreen("HowToPlayScreen", mPage ? mOrigin : mOrigin + kSecondPage);
  }
}

void HowToPlayScreen::OnMouseMove(int x, int y) {
  mClose->OnMouseMove(x, y);
  mMore->OnMouseMove(x, y);
}

void HowToPlayScreen::Draw() {
  DrawSpriteRotated(mBackground, 400, 300, 1, 1, 0);
  mClose->Draw();
  mMore->Draw();
  DrawBoxText(kFontCentred, GetText("how to play"), 5, 9, 800, 30, 1.1f, 0);
  if (mPage) {
    DrawSecondPage();
  } else {
    DrawFirstPage();
  }
}

void HowToPlayScreen::DrawFirstPage() const {
  DrawBoxText(kFontCentred, GetText("how to play top text page1"), 100, 55, 600, 150, 1.0f, 0);
  DrawText(GetText("game controls"), 220, 180, 1, Brown(1), -1);
  DrawText(GetText("game objects"), 500, 180, 1, Brown(1), -1);
  static const int kRowY[3] = {220, 310, 440};
  for (int c = 0; c < 2; ++c) {
    for (int r = 0; r < 3; ++r) {
      DrawBoxText(kFontLeft, GetText(TString::Format("page1 line%d_%d", c, r)), 240 + 280 * c, kRowY[r], 200,
                  150, 1.0f, -3);
    }
  }
  DrawSelectDemo(180, 240, 0.6f);
  DrawPowerDemo(166, 300);
  DrawShotDemo(203, 480, 0.6f);
  mWall->Draw(1);
  mBlackHole->Draw();
  mTeleport->Draw();
}

void HowToPlayScreen::DrawSecondPage() const {
  DrawText(GetText("bonus items"), 350, 70, 1, Brown(1), -1);
  for (int c = 0; c < 2; ++c) {
    for (int r = 0; r < 4; ++r) {
      // Rows are 110 apart and the right column sits 15 lower, except its second row, which is
      // only 5 lower: 215 against 210 on the left.
      const int y = 100 + 110 * r + 15 * c - (c == 1 && r == 1 ? 10 : 0);
      DrawBoxText(kFontLeft, GetText(TString::Format("page2 line%d_%d", c, r)), 230 + 280 * c, y, 190, 150,
                  1.0f, -3);
    }
  }
  DrawGlowDemo(180, 140, 1.1f);
  // Seven plates and the glowing ball above make eight pictures, one for each of the eight texts.
  static const struct {
    int kind;
    float x, y;
  } kPlates[] = {{kBonusNoWalls, 180, 250},  {kBonusBorder, 180, 355}, {kBonusAim, 180, 460},
                 {kBonusFire, 460, 145},     {kBonusFlash, 460, 250},  {kBonusExtraMarble, 460, 355},
                 {kBonusExtraLife, 460, 460}};
  for (const auto& plate : kPlates) DrawBonusPlate(plate.kind, plate.x, plate.y, 0.8f);
}

void HowToPlayScreen::DrawSelectDemo(float x, float y, float s) const {
  // One loop: the arrow slides in until 0.5, the marble lights up from 0.3, "click" swells and
  // fades between 0.4 and 0.6 with its peak at 0.5, and from 0.5 the canvas picture appears.
  const float p = mSelectPhase;
  DrawCentred(OwnMarble(), x, y, 1, 2 * s);
  if (p > 0.3f) DrawAdditive(GlobalTexture(kTexWhiteLight), x, y, 1, 2 * s);
  if (p > 0.4f && p < 0.6f) {
    DrawText(GetText("click"), x, y - 85, 1.2f, Brown(std::sin((p - 0.4f) * kPi / 0.2f)), 0);
  }
  if (p > 0.5f) {
    const float m = std::min((p - 0.5f) * 2, 1.0f);
    // Over the second half the canvas fades in with a quarter turn, while its scale swings once
    // around 1.8, up to 2.0 and down to 1.6.
    DrawCentred(GlobalTexture(kTexCanvas), x, y, m, 1.8f + 0.2f * std::sin(2 * kPi * m), m * kPi / 2);
  }
  // The arrow starts 50 pixels to the right, invisible. At p = 0.25, l is 0.5, so it stands 25
  // pixels away at half opacity.
  const float l = std::min(2 * p, 1.0f);
  DrawSpriteSized(GlobalTexture(kTexArrow), float(int((1 - l) * 50 + x)), y, 20, 20, l);
}

void HowToPlayScreen::DrawPowerDemo(float x, float y) const {
  const float q = mPowerPhase;
  DrawSprite(GlobalTexture(kTexDemoPowerBar), x, y);
  const TTextureRef& full = GlobalTexture(kTexDemoPowerBarFull);
  const int h = full ? full->GetHeight() : 0;
  // g is the first texture row shown, so the bar fills and empties once a loop. With h = 100 and q
  // = 0.25 the sine is about 0.707 and g is 29; at q = 0.5 it is 0 and the whole bar shows.
  const int g = int(float(h) - std::sin(kPi * q) * float(h));
  // The hidden rows, converted to screen size, push the top edge down by as much as is cut off,
  // which keeps the bottom of the bar in place. The arrow follows this edge.
  const float top = y + 15 + float(int(float(g) * kArtScale));
  if (full) DrawSpriteRect(full, x + 3, top, 0, g, full->GetWidth(), h, 1);
  DrawSpriteSized(GlobalTexture(kTexArrow), x + 13, top, 20, 20, 1);
}

void HowToPlayScreen::DrawShotDemo(float x, float y, float s) const {
  // One loop: the circle slides in until 0.3, "click" shows between 0.3 and 0.5, the marble slides
  // in from 0.4 to 0.7, and only then does the ball move off.
  const float u = mShotPhase;
  if (u > 0.3f && u < 0.5f) {
    DrawText(GetText("click"), float(int(x - 25 * s)), y - 90, 1.2f, Brown(std::sin((u - 0.3f) * kPi / 0.2f)),
             0);
  }
  if (u > 0.4f) {
    const float k = std::min((u - 0.4f) / 0.3f, 1.0f);
    DrawCentred(OwnMarble(), x + (1 - k) * 50, y, k, 2 * s);
  }
  // Clamped to 0 until u passes 0.7, so the ball rests until the marble has arrived. It then
  // drifts 50 pixels left while fading out.
  const float v = std::max((u - 0.7f) / 0.3f, 0.0f);
  DrawCentred(FirstBall(), x - 50 * v - 50 * s, y, 1 - v, 2 * s);
  const float a = std::min(u / 0.3f, 1.0f);
  DrawSpriteSized(GlobalTexture(kTexCircle), float(int((1 - a) * 50 + x - 50 * s)), y - 17, 20, 20, a);
}

void HowToPlayScreen::DrawGlowDemo(float x, float y, float s) const {
  DrawCentred(FirstBall(), x, y, 1, s);
  // A whole loop is one full turn, so the phase's return to 0 causes no visible jump. Here s
  // multiplies the art scale, while for the ball it multiplies the texture's own size.
  DrawAdditiveSprite(GlobalTexture(kTexBonusGlow), x, y, 0.5f, s, 2 * kPi * mGlowPhase);
}

void HowToPlayScreen::DrawBonusPlate(int kind, float x, float y, float s) const {
  DrawCentred(GlobalTexture(kTexBonusPlate), x, y, 1, 1.6f * s);
  // The range is checked before indexing; a kind outside it leaves the plate blank.
  if (kind >= 0 && kind < kBonusTextureCount)
    DrawAdditive(gRes.bonusTextures[kind], x - 1, y - 1, 1, 1.1f * s);
}

std::unique_ptr<CScreen> MakeHowToPlayScreen(int argument) {
  return std::make_unique<HowToPlayScreen>(argument);
}
