// One frame of the board: the field's drawing order and the drawing of its
// balls, walls, holes, teleports and HUD texts.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/core/TVertexArray.h"
#include "engine/render/TRenderer.h"
#include "engine/texture/TTexture.h"
#include "game/play/GameHelpers.h"
#include "game/play/PlayField.h"
#include "game/playdraw/GameDrawing.h"
#include "game/playdraw/GameResources.h"
#include "game/playdraw/PlayColours.h"
#include "platform/gfx/GfxTypes.h"

namespace {

// Paints the board from back to front, so whatever PlayField::Draw calls later covers what came
// before. Board positions go through BoardToScreen, and sizes held as fractions of the field width
// are multiplied by Width() and mostly divided by a texture's width to give a sprite scale. The
// blend mode is state shared through the renderer: a routine here that switches to additive sets
// it back to normal before it returns, and the next one relies on that. A field in simulation
// skips the aim line, launcher, HUD and ray overlay.
constexpr float kPi = std::numbers::pi_v<float>;

float Width() {
  return static_cast<float>(gFieldGeometry.fieldWidth);
}

// At least 1, even for a missing texture, so callers can divide by it.
float TextureWidth(const TTextureRef& t) {
  return t ? static_cast<float>(std::max(1, t->GetWidth())) : 1.0f;
}

void SetBlend(int mode) {
  TRenderer::Instance()->SetBlendMode(mode);
}

// mMarbleTexture picks the table and mTexture the entry. An index out of range yields an empty
// reference; it is static because the function returns by reference.
const TTextureRef& BallTexture(const Ball& ball) {
  static const TTextureRef kNone;
  if (ball.mMarbleTexture)
    return ball.mTexture >= 0 && ball.mTexture < kOwnMarbleTextureCount
               ? gRes.ownMarbleTextures[ball.mTexture]
               : kNone;
  return ball.mTexture >= 0 && ball.mTexture < kBallTextureCount ? gRes.ballTextures[ball.mTexture] : kNone;
}

}  // namespace

// Not const, because the background and the floating texts create their textures the first time
// they are drawn.
void PlayField::Draw() {
  TRenderer* renderer = TRenderer::Instance();
  mBackground.Draw();
  gfx::GfxMaterial white{};
  white.diffuse = white.ambient = white.specular = white.emissive = gfx::GfxColorValue{1, 1, 1, 1};
  renderer->SetMaterial(white);
  if (!IsChallenge()) {
    const TTextureRef& slot = GlobalTexture(kTexSlot);
    for (const MarbleSlot& s : mSlots) {
      const TVec2 at = BoardToScreen(s.position);
      // The slot grows with the field: at a field width of 547 pixels the factor is exactly 1.7.
      DrawSpriteRotated(slot, at.x, at.y, 1, Width() * 1.7f / 547, 0);
    }
  }
  for (const BlackHole& hole : mBlackHoles) hole.Draw();
  for (const Teleport& t : mTeleports) t.Draw();
  if (!mSimulation && gPlayState.pointerSprite == kPointerCircle) DrawAimLine();
  for (const Wall& wall : mWalls) wall.Draw(mWallAlpha);
  DrawLightning();
  // Each ball gets its highlights straight after its own picture, so they lie on top of it, yet a
  // ball later in the list can cover them.
  for (size_t i = 0; i < mBalls.size(); ++i) {
    mBalls[i].Draw(mBonusFlags[kBonusFire]);
    DrawBallHighlights(static_cast<int>(i));
  }
  for (const TeleportFlash& flash : mTeleportFlashes) flash.Draw();
  DrawBorderWall();
  for (size_t i = 0; i < mBonusItems.size(); ++i) mBonusItems[i].Draw(static_cast<int>(i));
  if (!mSimulation) {
    mLauncher.Draw(*this);
    DrawLives();
    DrawScore();
    DrawHudTexts();
  }
  // Floating texts have an opaque black ground, which adds nothing in this mode; with normal
  // blending it would show as a dark box.
  SetBlend(kBlendAdditive);
  for (FloatingText& text : mFloatingTexts) text.Draw();
  for (const EffectSprite& effect : mEffects) effect.Draw();
  SetBlend(kBlendNormal);
  if (!mSimulation) mBackground.DrawOverlay();
  mHint.Draw();
}

void Ball::Draw(bool fire) const {
  const TVec2 at = BoardToScreen(mPosition);
  const TTextureRef& own = BallTexture(*this);
  // The fire and glow layers below are multiples of q too, so their size also depends on the width
  // of the ball's own texture.
  const float q = Width() * mRadius * 2.5f / TextureWidth(own);
  const float alpha = mParking ? 0.5f : 1.0f;
  if (fire && mOwner) {
    SetBlend(kBlendAdditive);
    const int frame = std::clamp(static_cast<int>(mPhaseB * 20), 0, kFireTextureCount - 1);
    // The flame shrinks with speed: its factor is 1.5 at rest and 1.0 at a speed of 0.01.
    DrawSpriteRotated(gRes.fireTextures[frame], at.x, at.y, alpha, (1.5f - mVelocity.Length() * 50) * q, 0);
    DrawSpriteRotated(GlobalTexture(kTexFireCore), at.x, at.y, alpha, 0.4f * q, mPhaseA * 4 * kPi);
    SetBlend(kBlendNormal);
    // The fire stands in for both the ball's own picture and its glow.
    return;
  }
  DrawSpriteRotated(own, at.x, at.y, alpha, q, 0);
  if (IsGlowing()) {
    SetBlend(kBlendAdditive);
    DrawSpriteRotated(GlobalTexture(kTexBonusGlow), at.x, at.y, mFade * 0.5f, 1.3f * q, mPhaseA * 4 * kPi);
    SetBlend(kBlendNormal);
  }
}

// Light that each close neighbour casts on the rim of ball `index`.
void PlayField::DrawBallHighlights(int index) const {
  const Ball& a = mBalls[index];
  const bool fire = mBonusFlags[kBonusFire];
  if (fire && a.mOwner) return;
  const TTextureRef& blick = GlobalTexture(kTexBlick);
  if (!blick) return;
  SetBlend(kBlendAdditive);
  const TVec2 centre = BoardToScreen(a.mPosition);
  for (size_t i = 0; i < mBalls.size(); ++i) {
    if (static_cast<int>(i) == index) continue;
    const Ball& b = mBalls[i];
    const TVec2 d = b.mPosition - a.mPosition;
    const float distance = d.Length();
    // Light reaches three times the summed radii. Two balls of radius 0.02 give s = 0.12; when
    // they touch, distance is 0.04, so the closeness factor is 0.67 and the alpha 0.87. At the
    // limit the scale falls to 0.
    const float s = 3 * (a.mRadius + b.mRadius);
    // Two balls at the same point have no direction between them, so no light is placed.
    if (distance > s || distance <= 0) continue;
    const float angle = AngleOf(d.x, d.y);
    // The light sits on the rim of this ball, at the point facing the neighbour.
    const float reach = a.mRadius * Width();
    const float x = centre.x + std::cos(angle) * reach, y = centre.y + std::sin(angle) * reach;
    const float scale = b.mRadius * (Width() / 547) / 0.02f * (1 - distance / s);
    TDrawSpec spec;
    spec.alpha = std::min(1.0f, 1.2f - distance / s);
    spec.transform.Scale(scale * kArtScale);
    RotateDrawSpec(spec, angle);
    spec.transform.m20 = x;
    spec.transform.m21 = y;
    if (fire && b.mOwner) spec.colour = kFireColour;
    blick->Draw(spec);
  }
  SetBlend(kBlendNormal);
}

void BlackHole::Draw() const {
  const TTextureRef& whirl = GlobalTexture(kTexDarkWhirl);
  // Fits the whirl to the hole's diameter. The hole picture uses the same factor, so a whirl
  // texture of another width would resize the hole as well.
  const float g = Width() * mRadius * 2 / TextureWidth(whirl);
  const TVec2 at = BoardToScreen(mCentre);
  DrawSpriteRotated(GlobalTexture(kTexHole), at.x, at.y, 1, g, 0);
  DrawSpriteRotated(whirl, at.x, at.y, 1, g / kArtScale, mAngle);
  // A second, smaller whirl at 60 percent turns twice as fast over the first.
  DrawSpriteRotated(whirl, at.x, at.y, 1, 0.6f * g / kArtScale, 2 * mAngle);
}

void Teleport::Draw() const {
  const TTextureRef& ring = GlobalTexture(kTexTeleport);
  const float g = Width() * mSize * 1.5f / TextureWidth(ring);
  const TVec2 at = BoardToScreen(mCentre);
  DrawSpriteRotated(GlobalTexture(kTexTeleportHole), at.x, at.y, 1, 2 * g, 0);
  SetBlend(kBlendAdditive);
  DrawSpriteRotated(ring, at.x, at.y, 1, 1.3f * g, mAngle);
  // The inner ring turns against the outer one.
  DrawSpriteRotated(ring, at.x, at.y, 1, 1.04f * g, -mAngle);
  SetBlend(kBlendNormal);
}

void TeleportFlash::Draw() const {
  const TTextureRef& grid = GlobalTexture(kTexTeleportation);
  if (!grid) return;
  // The sheet holds 5 by 5 frames, so one frame is a fifth of its width. Progress 0.5 shows frame
  // 12, and the last frame, 24, comes only at progress 1.
  const float frameWidth = TextureWidth(grid) / 5;
  const TVec2 at = BoardToScreen(mPosition);
  SetBlend(kBlendAdditive);
  DrawGridFrame(grid, at.x, at.y, static_cast<int>(mProgress * 24), 5, 5,
                Width() * mSize * 2.5f / frameWidth);
  SetBlend(kBlendNormal);
}

void Wall::Draw(float alpha) const {
  // Three points make the first triangle; with fewer, neither the fill nor the border is drawn.
  if (mStyle < 0 || mStyle >= kWallTextureCount || mPoints.size() < 3) return;
  const TTextureRef& texture = gRes.wallTextures[mStyle];
  TTextureData* data = texture ? texture->GetData() : nullptr;
  if (data && data->mSurfaceWidth > 0 && data->mSurfaceHeight > 0) {
    // The picture may fill only part of its surface, so texture coordinates stop at its edge: 100
    // texels on a surface of 128 end at 0.78.
    const float us = static_cast<float>(data->mWidth) / static_cast<float>(data->mSurfaceWidth);
    const float vs = static_cast<float>(data->mHeight) / static_cast<float>(data->mSurfaceHeight);
    // Triangle k takes points k, k + 1 and k + 2, and an even and an odd one together cover the
    // picture once. A point therefore needs different coordinates in different triangles, which is
    // why vertices are repeated in a list: 6 points give 4 triangles and 12 vertices.
    static constexpr float kEven[3][2] = {{0, 0}, {0, 1}, {1, 0}};
    static constexpr float kOdd[3][2] = {{0, 1}, {1, 0}, {1, 1}};
    // Alpha goes in the top byte above white: 0.5 becomes 128, giving 0x80FFFFFF.
    const uint32_t colour =
        static_cast<uint32_t>(std::lround(std::clamp(alpha, 0.0f, 1.0f) * 255)) << 24 | 0xFFFFFFu;
    std::vector<TLitVertex> vertices;
    vertices.reserve((mPoints.size() - 2) * 3);
    for (size_t k = 0; k + 2 < mPoints.size(); ++k) {
      const auto& uv = k % 2 == 0 ? kEven : kOdd;
      for (int j = 0; j < 3; ++j) {
        const TVec2 p = BoardToScreen(mPoints[k + j]);
        vertices.push_back(
            TLitVertex{p.x, p.y, 0.1f, 0.5f, colour, 0xFF000000u, uv[j][0] * us, uv[j][1] * vs});
      }
    }
    TRenderer* renderer = TRenderer::Instance();
    renderer->SetTexture(texture);
    TVertexArray batch(vertices.data(), static_cast<int>(vertices.size()), TVertexArray::kPreLit);
    renderer->DrawVertices(gfx::D3DPT_TRIANGLELIST, batch);
  }
  // The border is drawn even without a fill texture, and alpha does not fade it.
  for (int e = 0; e < EdgeCount(); ++e) {
    TVec2 from, to;
    Edge(e, &from, &to);
    DrawEdge(from, to);
  }
}

// A border strip along one outline edge: caps at both ends and a stretched
// middle, or one small piece for a short edge.
void Wall::DrawEdge(const TVec2& from, const TVec2& to) const {
  const TTextureRef& cap = GlobalTexture(kTexBorderLeft);
  const TTextureRef& small = GlobalTexture(kTexBorderSmall);
  const TTextureRef& centre = GlobalTexture(kTexBorderCenter);
  const TVec2 a = BoardToScreen(from), b = BoardToScreen(to);
  const float length = (b - a).Length();
  // The direction below is divided by the length, so an edge of no length has to leave here.
  if (length <= 0) return;
  const float angle = AngleOf(b.x - a.x, b.y - a.y);
  const float thickness = static_cast<float>(gFieldGeometry.fieldHeight) / 547;
  const TVec2 along((b.x - a.x) / length, (b.y - a.y) / length);
  // A piece from `start` pixels along the edge, `span` pixels long.
  auto piece = [&](const TTextureRef& t, float start, float span, bool mirror) {
    if (!t || t->GetWidth() <= 0) return;
    TDrawSpec spec;
    spec.flags = TDrawSpec::kUseCentre | (mirror ? TDrawSpec::kMirrorX : 0);
    // Anchored at the middle of its left edge, a piece stretches forward from its start and stays
    // centred across the edge line.
    spec.centre = TVec2(0, static_cast<float>(t->GetHeight()) / 2);
    spec.transform.Scale(span / static_cast<float>(t->GetWidth()), thickness * kArtScale);
    RotateDrawSpec(spec, angle);
    spec.transform.m20 = a.x + along.x * start;
    spec.transform.m21 = a.y + along.y * start;
    t->Draw(spec);
  };
  const float capLength = cap ? static_cast<float>(cap->GetWidth()) * thickness * kArtScale : 0;
  // With caps 6 pixels long, an edge of 10 has no room for both and gets the small piece. An edge
  // of 30 gets a cap from 0 to 6, the middle from 6 to 24 and the mirrored cap from 24 to 30.
  if (!cap || length <= 2 * capLength) {
    piece(small, 0, length, false);
    return;
  }
  piece(cap, 0, capLength, false);
  piece(centre, capLength, length - 2 * capLength, false);
  piece(cap, length - capLength, capLength, true);
}

void PlayField::DrawLives() const {
  DrawText(TString::Format("%s%d", GetText("lives").CStr(), mLives), 702, 7, 0.9f, kHudTextColour, -1);
}

void PlayField::DrawScore() const {
  // The sum is made for display only; neither score is changed here.
  DrawText(GetText("scores") + FormatNumber(gPlayState.totalScore + mLevelScore), 25, 7, 0.9f, kHudTextColour,
           -1);
}

void PlayField::DrawHudTexts() const {
  DrawText(mTitle, 400, 15, 1, kTitleColour, 0);
  DrawText(GetText("power"), 28, 351, 0.8f, kHudTextColour, -1);
  DrawText(GetText("bonuses"), 696, 351, 0.8f, kHudTextColour, -1);
}
