// Drawing and blitting of textures through the renderer.
#include <algorithm>

#include "engine/core/TVertexArray.h"
#include "engine/render/TRenderer.h"
#include "platform/gfx/GfxTypes.h"
#include "engine/texture/TTexture.h"

void TTexture::Draw(const TDrawSpec& spec) {
  TRenderer* renderer = TRenderer::Instance();
  if (!mData || !renderer->IsIn2d() || IsPlainSurface()) return;
  const bool useSource = (spec.flags & TDrawSpec::kUseSource) != 0;
  const float x0 = useSource ? float(spec.source.left) : 0.0f;
  const float y0 = useSource ? float(spec.source.top) : 0.0f;
  const float x1 = useSource ? float(spec.source.right) : float(mData->mWidth);
  const float y1 = useSource ? float(spec.source.bottom) : float(mData->mHeight);
  const float w = x1 - x0, h = y1 - y0;

  // The pivot is the top left corner relative to the point being placed. A 64 x 32 picture gets
  // (-32, -16) and so is centred; with a centre of (10, 5) it gets (-10, -5).
  const TVec2 pivot = (spec.flags & TDrawSpec::kUseCentre) ? TVec2(-spec.centre.x, -spec.centre.y) : TVec2(-w / 2, -h / 2);
  TVec2 corners[4] = {pivot, TVec2(pivot.x + w, pivot.y), TVec2(pivot.x + w, pivot.y + h), TVec2(pivot.x, pivot.y + h)};
  // The corners run top left, top right, bottom right, bottom left. Mirroring swaps positions
  // while the texture coordinates keep their order, so the picture flips within the same
  // rectangle, even around an off-centre pivot.
  if (spec.flags & TDrawSpec::kMirrorX) {
    std::swap(corners[0].x, corners[1].x);
    std::swap(corners[2].x, corners[3].x);
  }
  if (spec.flags & TDrawSpec::kMirrorY) {
    std::swap(corners[0].y, corners[2].y);
    std::swap(corners[1].y, corners[3].y);
  }
  // Texture coordinates are fractions of the surface, which can be larger than the image: the
  // right edge of a 100 pixel image on a 128 pixel surface is at 0.78125.
  const float sw = float(mData->mSurfaceWidth), sh = float(mData->mSurfaceHeight);
  const TVec2 uv[2] = {TVec2(x0 / sw, y0 / sh), TVec2(x1 / sw, y1 / sh)};
  TLitVertex vertices[4];
  FillQuadVertices(TVec2(0, 0), vertices, corners, uv, spec.transform, spec.alpha, spec.colour);
  // shared_from_this needs the texture to be held by a shared pointer already.
  renderer->SetTexture(std::static_pointer_cast<TTexture>(shared_from_this()));
  // A blend mode of -1 keeps the one the renderer has.
  if (spec.blendMode != -1) renderer->SetBlendMode(spec.blendMode);
  TVertexArray batch(vertices, 4, TVertexArray::kPreLitQuad);
  renderer->DrawVertices(gfx::D3DPT_TRIANGLEFAN, batch);
}

void TTexture::Draw(float x, float y, float opacity, float scale, float angle, int flags) {
  if (!mData || !TRenderer::Instance()->IsIn2d()) return;
  TDrawSpec spec(TVec2(x, y), opacity, scale, flags);
  if (angle != 0.0f) spec.transform.Rotate(angle);
  Draw(spec);
}

void TTexture::Blit(int x, int y, const TRect* source, const TTextureRef& target) {
  if (!mData || TRenderer::Instance()->IsDrawing()) return;
  TRect clamped(0, 0, mData->mWidth, mData->mHeight);
  if (source) {
    // Keeps the copy inside the image: on a 256 x 32 image, (-5, 0, 300, 40) becomes (0, 0, 256,
    // 32).
    clamped = TRect(std::max(source->left, 0), std::max(source->top, 0), std::min(source->right, mData->mWidth),
                    std::min(source->bottom, mData->mHeight));
  }
  mData->Blit(x, y, &clamped, target.get());
}
