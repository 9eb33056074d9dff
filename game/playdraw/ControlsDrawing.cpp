// Drawing of what the player and the computer steer with: the launcher and its
// power bar, the aim line, the bonus looks (border wall, lightning, items),
// the hint bubble and the computer's thinking panel and aim.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "engine/render/TRenderer.h"
#include "engine/texture/TTexture.h"
#include "game/play/GameHelpers.h"
#include "game/play/Intellect.h"
#include "game/play/PlayField.h"
#include "game/playdraw/GameDrawing.h"
#include "game/playdraw/GameResources.h"
#include "game/playdraw/LaidOutText.h"
#include "game/playdraw/PlayColours.h"
#include "ui/text/TTextLayout.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;

float Width() {
  return static_cast<float>(gFieldGeometry.fieldWidth);
}

void SetBlend(int mode) {
  TRenderer::Instance()->SetBlendMode(mode);
}

// `texels` of the texture from `left`, anchored at the middle of its left edge
// on `from`, turned by `angle`, drawn at the art scale.
void DrawBeam(const TTextureRef& t, const TVec2& from, float angle, int left, float texels) {
  if (!t || texels <= 0) return;
  const int right = std::min(t->GetWidth(), left + std::max(1, static_cast<int>(texels)));
  TDrawSpec spec;
  spec.flags = TDrawSpec::kUseCentre | TDrawSpec::kUseSource;
  spec.source = TRect(left, 0, right, t->GetHeight());
  spec.centre = TVec2(0, static_cast<float>(t->GetHeight()) / 2);
  spec.transform.Scale(kArtScale);
  RotateDrawSpec(spec, angle);
  spec.transform.m20 = from.x;
  spec.transform.m21 = from.y;
  t->Draw(spec);
}

// Arrows along `angle` from a ball: n grows with `amount` (0 to 1).
void DrawArrows(const TTextureRef& arrow, const TVec2& centre, float radius, float angle, float amount,
                float alpha) {
  if (!arrow) return;
  const float p = std::min(amount, 0.99f);
  const int n = 1 + static_cast<int>(5 * p);
  const float h = static_cast<float>(arrow->GetHeight());
  for (int i = 0; i < n; ++i) {
    const float distance = 0.7f * static_cast<float>(i) * h + 1.5f * radius * Width();
    TDrawSpec spec;
    spec.alpha = std::min(alpha, (amount - 0.2f * static_cast<float>(i)) * 5);
    spec.transform.Scale(kArtScale, (1.4f - 0.1f * static_cast<float>(i)) * kArtScale);
    RotateDrawSpec(spec, angle);
    spec.transform.m20 = centre.x + std::cos(angle) * distance;
    spec.transform.m21 = centre.y + std::sin(angle) * distance;
    arrow->Draw(spec);
  }
}

// The turning ring the launcher and the computer put on a ball.
float RingScale(const TTextureRef& ring, float diameterPixels, float phase) {
  const float w = ring ? static_cast<float>(std::max(1, ring->GetWidth())) : 1.0f;
  return diameterPixels / w - std::sin(phase * 4 * kPi) * 0.1f;
}

}  // namespace

void Launcher::Draw(const PlayField& field) const {
  const TTextureRef& ring = GlobalTexture(kTexCanvas);
  const Ball* marble = field.GetBall(mSelected);
  if (marble && mEnabled && marble->mParked) {
    const TVec2 at = BoardToScreen(marble->mPosition);
    DrawSpriteRotated(ring, at.x, at.y, 1 - mSwitchFade,
                      RingScale(ring, Width() * marble->mRadius * 2, mPhase), mPhase * 2 * kPi);
    DrawAimArrows(*marble, 1 - mSwitchFade);
  }
  if (const Ball* previous = field.GetBall(mPrevious); previous && mSwitchFade > 0) {
    const TVec2 at = BoardToScreen(previous->mPosition);
    DrawSpriteRotated(ring, at.x, at.y, mSwitchFade, RingScale(ring, Width() * previous->mRadius * 2, mPhase),
                      mPhase * 2 * kPi);
  }
  if (const Ball* hovered = field.GetBall(mHovered)) {
    const TTextureRef& light = GlobalTexture(kTexWhiteLight);
    if (light && light->GetWidth() > 0) {
      const TVec2 at = BoardToScreen(hovered->mPosition);
      SetBlend(kBlendAdditive);
      DrawSpriteRotated(light, at.x, at.y, 1,
                        Width() * hovered->mRadius * 2 / static_cast<float>(light->GetWidth()) / kArtScale,
                        0);
      SetBlend(kBlendNormal);
    }
  }
  DrawPowerBar();
}

void Launcher::DrawAimArrows(const Ball& marble, float alpha) const {
  if (gPlayState.pointerSprite != kPointerCircle) return;
  DrawArrows(GlobalTexture(kTexLaser), BoardToScreen(marble.mPosition), marble.mRadius, mAimAngle, mPower,
             alpha);
}

void Launcher::DrawPowerBar() const {
  const bool hover = mOverBar || mDragging;
  const TTextureRef& full = GlobalTexture(hover ? kTexPowerBarFullHover : kTexPowerBarFull);
  if (hover) DrawSprite(GlobalTexture(kTexPowerBarHover), 38, 396);
  if (!full) return;
  const int h = full->GetHeight();
  const int b = std::clamp(static_cast<int>(static_cast<float>(h) * (1 - mPower)), 0, h);
  DrawSpriteRect(full, 38, 397 + std::floor(static_cast<float>(b) * kArtScale), 0, b, full->GetWidth(), h, 1);
}

void PlayField::DrawAimLine() const {
  if (mAimPath.size() < 2) return;
  const TTextureRef& line = GlobalTexture(kTexLaserLine);
  const TTextureRef& point = GlobalTexture(kTexLaserPoint);
  const TTextureRef& fade = GlobalTexture(kTexLaserFade);
  // The path ends at the first point off the board, and its fade runs on past
  // that: the line stays on the board, off the frame and the HUD.
  const BoardClip clip;
  SetBlend(kBlendAdditive);
  for (size_t i = 0; i + 1 < mAimPath.size(); ++i) {
    if (!mAimPath[i].visible) continue;
    const TVec2 a = BoardToScreen(mAimPath[i].position), b = BoardToScreen(mAimPath[i + 1].position);
    const float length = (b - a).Length();
    const float angle = AngleOf(b.x - a.x, b.y - a.y);
    DrawBeam(line, a, angle, 0, length / kArtScale);
    if (i + 2 < mAimPath.size())
      DrawSpriteRotated(point, b.x, b.y, 1, 1, 0);
    else
      DrawBeam(fade, b, angle, 0, fade ? static_cast<float>(fade->GetWidth()) : 0);
  }
  SetBlend(kBlendNormal);
}

void PlayField::DrawLightning() const {
  const Ball* marble = GetBall(mLauncher.mSelected);
  if (!mBonusFlags[kBonusFlash] || !marble) return;
  for (const TVec2& target : mLightningTargets) DrawLightningBolt(marble->mPosition, target);
}

void PlayField::DrawLightningBolt(const TVec2& from, const TVec2& to) const {
  const TTextureRef& flash = GlobalTexture(kTexFlash);
  if (!flash) return;
  const TVec2 a = BoardToScreen(from), b = BoardToScreen(to);
  const int left = static_cast<int>(static_cast<float>(flash->GetWidth()) * (1 - mFlashPhase) * 0.5f);
  SetBlend(kBlendAdditive);
  DrawBeam(flash, a, AngleOf(b.x - a.x, b.y - a.y), left, (b - a).Length() / kArtScale);
  SetBlend(kBlendNormal);
}

void PlayField::DrawBorderWall() const {
  if (mBorderPoints.size() < 2) return;
  const int frame =
      std::clamp(static_cast<int>(mBorderPhase * kBorderTextureCount), 0, kBorderTextureCount - 1);
  SetBlend(kBlendAdditive);
  for (size_t i = 0; i + 1 < mBorderPoints.size(); ++i) {
    const TVec2 a = BoardToScreen(mBorderPoints[i]), b = BoardToScreen(mBorderPoints[i + 1]);
    DrawBorderSegment(a.x, a.y, b.x, b.y, frame);
  }
  SetBlend(kBlendNormal);
}

void BonusItem::Draw(int index) const {
  if (mKind < 0 || mKind >= kBonusTextureCount) return;
  const TTextureRef& symbol = gRes.bonusTextures[mKind];
  SetBlend(kBlendAdditive);
  if (symbol && symbol->GetWidth() > 0) {
    const TVec2 at = BoardToScreen(mPosition);
    DrawSpriteRotated(symbol, at.x, at.y, 1,
                      0.06f * Width() / static_cast<float>(symbol->GetWidth()) / kArtScale, 0);
  }
  if (mState == kInPanel)
    DrawText(TString::Format("%02d", mCountdown / 100), 749, 504 - 36.0f * static_cast<float>(index), 1,
             kBonusTextColour, -1);
  SetBlend(kBlendNormal);
}

namespace {

// Room kept between a hint's words and the board's edge.
constexpr int kHintMargin = 4;

// How far the span [low, high] must move to lie within [from, to]; a span
// longer than that keeps its start inside.
int ShiftInside(int low, int high, int from, int to) {
  if (low < from || high - low > to - from) return from - low;
  return high > to ? to - high : 0;
}

// The box a hint's words are laid out in, centred on `at` and 7 pixels
// higher, moved so that the words lie on the board: a text wider than the
// board breaks into more lines in a box of the board's width, and the box
// grows to hold every line. Leaves the layout set to that box; `moved` gets
// how far the box was moved.
TRect HintTextBox(TTextLayout& font, const TVec2& at, int width, int height, TVec2* moved) {
  const TRect board = BoardRect();
  const int room = board.right - board.left - 2 * kHintMargin;
  TRect ink;
  font.SetSize(width, height);
  font.GetBounds(&ink);
  if (ink.right - ink.left > room) {
    width = room;
    font.SetSize(width, height);
    font.GetBounds(&ink);
  }
  if (ink.bottom - ink.top > height) {
    height = ink.bottom - ink.top;
    font.SetSize(width, height);
    font.GetBounds(&ink);
  }
  const int left = static_cast<int>(at.x) - width / 2, top = static_cast<int>(at.y) - height / 2 - 7;
  const int dx =
      ShiftInside(left + ink.left, left + ink.right, board.left + kHintMargin, board.right - kHintMargin);
  const int dy =
      ShiftInside(top + ink.top, top + ink.bottom, board.top + kHintMargin, board.bottom - kHintMargin);
  *moved = TVec2(static_cast<float>(dx), static_cast<float>(dy));
  return TRect(left + dx, top + dy, left + dx + width, top + dy + height);
}

}  // namespace

void HintBubble::Draw() const {
  if (IsHidden()) return;
  TVec2 at = BoardToScreen(mPosition);
  const int bw = static_cast<int>(mWidth * Width()),
            bh = static_cast<int>(mHeight * static_cast<float>(gFieldGeometry.fieldHeight));
  TTextLayout* font = gRes.fonts[kFontCentred].get();
  TRect box;
  if (font) {
    font->SetText(mText);
    // The bubble keeps its place unless its words would leave the board; then
    // the light moves with them.
    mDrawnShift = TVec2();
    box = HintTextBox(*font, at, bw, bh, &mDrawnShift);
    at += mDrawnShift;
  }
  // The turning light would reach over the frame and the HUD.
  const BoardClip clip;
  const float w = mWidth * Width() * mFade,
              h = mHeight * static_cast<float>(gFieldGeometry.fieldHeight) * mFade;
  const TTextureRef& light = GlobalTexture(kTexHintLight);
  SetBlend(kBlendAdditive);
  if (light && light->GetWidth() > 0 && light->GetHeight() > 0) {
    TDrawSpec spec;
    spec.transform.Scale(w / static_cast<float>(light->GetWidth()),
                         h / static_cast<float>(light->GetHeight()));
    RotateDrawSpec(spec, mWobble * 2 * kPi);
    spec.transform.m20 = at.x;
    spec.transform.m21 = at.y;
    light->Draw(spec);
  }
  SetBlend(kBlendNormal);
  if (mFade <= 0.6f || !font) return;
  const float alpha = (mFade - 0.6f) / 0.4f;
  font->SetColor(kHintRimColour);
  for (const auto& [dx, dy] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}})
    DrawLaidOutText(*font, TRect(box.left + dx, box.top + dy, box.right + dx, box.bottom + dy), 1, 0, alpha,
                    nullptr);
  font->SetColor(kHintColour);
  DrawLaidOutText(*font, box, 1, 0, alpha, nullptr);
}

void Intellect::DrawThinking() const {
  const TTextureRef& panel = GlobalTexture(kTexPapyrus);
  if (!panel) return;
  const float w = static_cast<float>(panel->GetWidth()) * kArtScale,
              h = static_cast<float>(panel->GetHeight()) * kArtScale;
  const float left = std::floor((800 - w) / 2), top = std::floor((600 - h) / 2);
  DrawSpriteTinted(panel, left, top, mPanelAlpha);
  if (TTextLayout* font = gRes.fonts[kFontCentred].get()) {
    const int bw = static_cast<int>(w), bh = static_cast<int>(h);
    font->SetText(GetText("thinking"));
    font->SetSize(bw, bh);
    const int x = static_cast<int>(left), y = static_cast<int>(top) - 7;
    // The white words sit on the pale sheet that the panel's brown words need:
    // a brown rim in the panel's own text colour keeps them readable on it.
    font->SetColor(kPanelTextColour);
    for (const auto& [dx, dy] :
         {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, 1}, {-1, 1}, {1, -1}})
      DrawLaidOutText(*font, TRect(x + dx, y + dy, x + dx + bw, y + dy + bh), 1, 0, mPanelAlpha, nullptr);
    font->SetColor(kHudTextColour);
    DrawLaidOutText(*font, TRect(x, y, x + bw, y + bh), 1, 0, mPanelAlpha, nullptr);
  }
  DrawSpriteTinted(GlobalTexture(kTexThinkingBar), left + 15, top + 40, mPanelAlpha);
  const TTextureRef& full = GlobalTexture(kTexThinkingBarFull);
  if (full)
    DrawSpriteRect(full, left + 15, top + 40, 0, 0,
                   static_cast<int>(std::clamp(mProgress, 0.0f, 1.0f) * static_cast<float>(full->GetWidth())),
                   full->GetHeight(), mPanelAlpha);
}

void Intellect::Draw() const {
  DrawThinking();
  if (!mSearchDone || !mField) return;
  const int index = mField->FindBall(mBestId);
  const Ball* ball = mField->GetBall(index);
  if (!ball) return;
  const TVec2 at = BoardToScreen(ball->mPosition);
  const TTextureRef& ring = GlobalTexture(kTexEnemyCanvas);
  const float w = ring ? static_cast<float>(std::max(1, ring->GetWidth())) : 1.0f;
  DrawSpriteRotated(ring, at.x, at.y, mAimFade,
                    ball->mRadius * 3.5f * Width() / w / kArtScale - std::sin(mPhase * 4 * kPi) * 0.1f,
                    mPhase * 2 * kPi);
  DrawArrows(GlobalTexture(kTexEnemyLaser), at, ball->mRadius, AngleOf(mBestVelocity.x, mBestVelocity.y),
             mAimProgress, 1);
}
