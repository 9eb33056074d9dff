// The Direct3D 7 device subset: viewport (which always scissors), world, view
// and projection transforms, material, render states, stage-0 texture states,
// one texture, scenes, and DrawPrimitive for line and triangle primitives in the
// three 32-byte vertex formats.
//
// Lighting: no lights are ever set, so a lit vertex takes the emissive colour
// plus the ambient render state times the material's ambient colour, with the
// material's diffuse alpha. There is no depth buffer: z passes through.
#pragma once

#include <array>
#include <memory>
#include <vector>

#include "platform/gfx/CoverageRuns.h"
#include "platform/gfx/GfxDirectDraw.h"
#include "platform/gfx/GfxSurface.h"
#include "platform/gfx/GfxTypes.h"
#include "platform/gfx/Rasteriser.h"

namespace gfx {

// Coverage runs (CoverageRuns.h) to be drawn through a device as level lines:
// per colour, the diffuse colour of each level and which levels are drawn at
// all, and the offsets at which a stretch's line starts, ends and lies from
// its pixels. The device works out from its state what each level does to a
// pixel and keeps that while neither the paint nor its state changes.
class CoveragePaint {
 public:
  // diffuse[L - 1] is the colour of level L (1 .. 16); bit L of `drawn` is
  // set for each level that is drawn.
  void SetLevels(int colour, const uint32_t diffuse[16], uint32_t drawn);
  void SetOffsets(float start, float end, float row);

 private:
  friend class GfxDevice;
  uint32_t mDiffuse[4][16] = {};
  uint32_t mDrawn[4] = {};
  float mStart = 0.0f, mEnd = 0.0f, mRow = 0.0f;
  // What the device worked out, for the state it numbered mResolvedFor (0:
  // nothing yet); mStale has a bit for each colour changed since.
  uint64_t mResolvedFor = 0;
  unsigned mStale = 15;
  bool mUsable = false;
  int mShiftX = 0, mShiftY = 0;
  GfxRect mClip;
  CoverageBlender mBlender = nullptr;  // of the vector unit in use then
  CoverageBlend mBlend;
};

class GfxDevice {
 public:
  GfxDevice(std::shared_ptr<GfxSurface> target, const GfxDeviceCaps& caps);

  const GfxDeviceCaps& Caps() const { return mCaps; }
  const std::shared_ptr<GfxSurface>& RenderTarget() const { return mTarget; }

  GfxResult BeginScene();
  GfxResult EndScene();
  bool InScene() const { return mInScene; }

  // Refused with DDERR_INVALIDPARAMS when the rectangle leaves the target
  // or is empty.
  GfxResult SetViewport(const GfxViewport& vp);
  GfxResult GetViewport(GfxViewport& vp) const;

  GfxResult SetTransform(GfxTransformType type, const GfxMatrix& m);
  GfxResult GetTransform(GfxTransformType type, GfxMatrix& m) const;

  GfxResult SetMaterial(const GfxMaterial& m);
  GfxResult GetMaterial(GfxMaterial& m) const;

  GfxResult SetRenderState(GfxRenderState state, uint32_t value);
  GfxResult GetRenderState(GfxRenderState state, uint32_t& value) const;

  // Only stage 0 is drawn with; other stages are accepted and kept.
  GfxResult SetTextureStageState(uint32_t stage, GfxTextureStageState type, uint32_t value);
  GfxResult GetTextureStageState(uint32_t stage, GfxTextureStageState type, uint32_t& value) const;

  // Null samples as opaque white.
  GfxResult SetTexture(uint32_t stage, std::shared_ptr<GfxSurface> texture);
  std::shared_ptr<GfxSurface> Texture(uint32_t stage) const { return stage == 0 ? mTexture : nullptr; }

  // Draws `count` vertices of format `fvf` (D3DFVF_VERTEX, D3DFVF_LVERTEX or
  // D3DFVF_TLVERTEX) as line lists/strips or triangle lists/strips/fans.
  GfxResult DrawPrimitive(GfxPrimitiveType type, uint32_t fvf, const void* vertices, uint32_t count,
                          uint32_t flags);

  // Draws coverage runs at the pen exactly as DrawPrimitive draws each
  // stretch of one level of them (n pixels from x of row y) as a line list of
  // two D3DFVF_TLVERTEX vertices from (x + start, y + row) to
  // (x + n + end, y + row) in the level's diffuse colour (no specular,
  // texture coordinates 0), one stretch after another, but in one pass.
  // DDERR_UNSUPPORTED, drawing nothing, for what it does not cover: a
  // texture set, a target of other than 32 bits a pixel, a blend that takes
  // the target's colour or alpha as a factor, offsets LevelLineShift
  // refuses, or runs beyond kLevelLineRange.
  GfxResult DrawCoverage(const CoverageShape& shape, int penX, int penY, CoveragePaint& paint);

 private:
  bool TransformVertices(uint32_t fvf, const void* vertices, uint32_t count);
  RasterState MakeRasterState() const;
  // Whether the transformed vertices a, b, c make a triangle to draw (all
  // usable, not culled).
  bool Drawable(uint32_t a, uint32_t b, uint32_t c) const;
  void DrawTriangle(const RasterState& rs, uint32_t a, uint32_t b, uint32_t c);
  void ResolvePaint(CoveragePaint& paint) const;
  // Numbers the state anew (numbers are unique across devices).
  void StateChanged();

  std::shared_ptr<GfxSurface> mTarget;
  GfxDeviceCaps mCaps;
  bool mInScene = false;
  GfxViewport mViewport;
  GfxMatrix mWorld, mView, mProjection;
  GfxMaterial mMaterial;
  std::array<uint32_t, kRenderStateCount> mRenderStates{};
  std::array<std::array<uint32_t, kTextureStageStateCount>, 8> mStageStates{};
  std::shared_ptr<GfxSurface> mTexture;
  uint64_t mStateSerial = 0;
  // Scratch of DrawPrimitive: screen-space vertices and which are usable.
  std::vector<RasterVertex> mScreen;
  std::vector<uint8_t> mUsable;
};

// Inline: text calls it for every glyph.
inline GfxResult GfxDevice::DrawCoverage(const CoverageShape& shape, int penX, int penY,
                                         CoveragePaint& paint) {
  if (!mInScene) return D3DERR_SCENE_NOT_IN_SCENE;
  if (paint.mResolvedFor != mStateSerial || paint.mStale != 0) ResolvePaint(paint);
  if (!paint.mUsable) return DDERR_UNSUPPORTED;
  const int64_t x = int64_t(penX) + paint.mShiftX, y = int64_t(penY) + paint.mShiftY;
  if (x + shape.left < -kLevelLineRange || x + shape.right > kLevelLineRange ||
      y + shape.top < -kLevelLineRange || y + shape.bottom > kLevelLineRange)
    return DDERR_UNSUPPORTED;
  if (mTarget->IsLost()) return DDERR_SURFACELOST;
  const GfxRect& clip = paint.mClip;
  if (clip.IsEmpty()) return D3D_OK;
  const CoverageTarget target{reinterpret_cast<uint32_t*>(mTarget->Row(uint32_t(clip.top))) + clip.left,
                              clip.Width(), clip.Height(), mTarget->Pitch() / 4, false};
  paint.mBlender(target, shape, int(x) - clip.left, int(y) - clip.top, paint.mBlend);
  mTarget->Touch();
  return D3D_OK;
}

}  // namespace gfx
