// Drawing of the short-lived effects and of the board picture.
#include <cmath>
#include <numbers>

#include "engine/render/TRenderer.h"
#include "engine/texture/TTexture.h"
#include "game/play/Effects.h"
#include "game/play/GameState.h"
#include "game/playdraw/GameDrawing.h"
#include "game/playdraw/GameResources.h"
#include "game/playdraw/LaidOutText.h"
#include "game/playdraw/PlayColours.h"
#include "ui/text/TTextLayout.h"

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr int kEffectTextures[7] = {kTexBallSpark,  kTexWhiteLight,  kTexRedSpark, kTexSand,
                                    kTexBonusSpark, kTexYellowSpark, kTexFireSpark};
constexpr int kTextWidth = 128, kTextHeight = 64;

}  // namespace

void EffectSprite::Draw() const {
  if (mKind < 0 || mKind > 6) return;
  const TTextureRef& texture = GlobalTexture(kEffectTextures[mKind]);
  if (!texture || texture->GetWidth() <= 0) return;
  // The full size makes the sprite 2 * size field widths across.
  const float base =
      mSize * 2 * static_cast<float>(gFieldGeometry.fieldWidth) / static_cast<float>(texture->GetWidth());
  const TVec2 at = BoardToScreen(mPosition);
  DrawSpriteRotated(texture, at.x, at.y, mAlpha, base * mScale / kArtScale, mAngle);
}

void FloatingText::Draw() {
  if (!mTexture) {
    TTextLayout* font = gRes.fonts[kFontCentred].get();
    if (!font) return;
    mTexture = TTexture::Create(kTextWidth, kTextHeight, true);
    if (!mTexture) return;
    // Opaque black under the text: the field adds its texts to the board, so
    // black adds nothing (the text output leaves the texture's alpha as it is).
    TRenderer::Instance()->FillRect(TRect(0, 0, kTextWidth, kTextHeight), TColor(0, 0, 0, 1), mTexture);
    font->SetText(mText);
    font->SetColor(kPopupColour);
    font->SetSize(kTextWidth, kTextHeight);
    DrawLaidOutText(*font, TRect(0, 0, kTextWidth, kTextHeight), 1, 0, 1, mTexture);
  }
  const float s = std::sin(mFade * kPi);
  const TVec2 at = BoardToScreen(mPosition);
  DrawSpriteRotated(mTexture, std::floor(at.x), std::floor(at.y), s, s / kArtScale, 0);
}

void BoardBackground::Draw() {
  if (!mTexture) mTexture = TTexture::Get(TString::Format("gamescreen/board%02d", mLocation), 0);
  // At the area's size: the truncated one (800 / 1.66667 is 479.99, cut to
  // 479) would leave a 2-pixel strip of whatever was drawn before.
  DrawSpriteSized(mTexture, static_cast<float>(mX), static_cast<float>(mY), mCoverWidth, mCoverHeight, 1);
}

void BoardBackground::DrawOverlay() const {
  const TTextureRef& ray = GlobalTexture(kTexRay);
  if (!ray || mRays.empty()) return;
  TRenderer::Instance()->SetBlendMode(kBlendAdditive);
  for (const Ray& r : mRays) {
    TDrawSpec spec;
    spec.alpha = std::sin(r.phase * kPi);
    spec.flags = TDrawSpec::kUseSource;
    spec.source = TRect(0, 0, ray->GetWidth(), ray->GetHeight() - 2);
    spec.transform.Scale(r.scale * kArtScale);
    RotateDrawSpec(spec, r.rotation);
    spec.transform.m20 = static_cast<float>(mX + r.x);
    spec.transform.m21 = static_cast<float>(mY + r.y);
    ray->Draw(spec);
  }
  TRenderer::Instance()->SetBlendMode(kBlendNormal);
}
