/*
 * Turns draw calls into rasteriser calls on the CPU. The setters store state, DrawPrimitive moves
 * the vertices into screen space in scratch arrays, gathers the state once and passes on
 * triangles, quads or lines; it works only between BeginScene and EndScene. A change of state
 * takes a new serial number, and a CoveragePaint remembers the number it was resolved for.
 * ResolvePaint refills the paint's blend tables when that number or the paint's own stale bits
 * show they are out of date.
 */
#include "platform/gfx/GfxDevice.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/gfx/PixelFormat.h"

namespace gfx {

// With vectors as rows, the product applies a first and b second, so world, view and projection
// are chained from left to right.
GfxMatrix MatrixMultiply(const GfxMatrix& a, const GfxMatrix& b) {
  GfxMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      r.m[i][j] =
          a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] + a.m[i][3] * b.m[3][j];
  return r;
}

GfxDevice::GfxDevice(std::shared_ptr<GfxSurface> target, const GfxDeviceCaps& caps)
    : mTarget(std::move(target)), mCaps(caps) {
  mWorld = mView = mProjection = GfxMatrix::Identity();
  // The viewport starts as the whole target, which is read here and so must not be null.
  mViewport = {0, 0, mTarget->Width(), mTarget->Height(), 0.0f, 1.0f};
  // Direct3D 7's initial states.
  mRenderStates[D3DRENDERSTATE_SHADEMODE] = D3DSHADE_GOURAUD;
  mRenderStates[D3DRENDERSTATE_SRCBLEND] = D3DBLEND_ONE;
  mRenderStates[D3DRENDERSTATE_DESTBLEND] = D3DBLEND_ZERO;
  mRenderStates[D3DRENDERSTATE_CULLMODE] = D3DCULL_CCW;
  mRenderStates[D3DRENDERSTATE_ZFUNC] = D3DCMP_LESSEQUAL;
  mRenderStates[D3DRENDERSTATE_ALPHAFUNC] = D3DCMP_ALWAYS;
  mRenderStates[D3DRENDERSTATE_TEXTUREFACTOR] = 0xFFFFFFFF;
  mRenderStates[D3DRENDERSTATE_CLIPPING] = 1;
  mRenderStates[D3DRENDERSTATE_LIGHTING] = 1;
  mRenderStates[D3DRENDERSTATE_COLORVERTEX] = 1;
  mRenderStates[D3DRENDERSTATE_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
  mRenderStates[D3DRENDERSTATE_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
  // Stage 0 starts by multiplying the texture with the current colour and taking alpha from the
  // texture; the later stages start disabled.
  for (uint32_t stage = 0; stage < mStageStates.size(); ++stage) {
    auto& st = mStageStates[stage];
    st[D3DTSS_COLOROP] = stage == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
    st[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
    st[D3DTSS_COLORARG2] = D3DTA_CURRENT;
    st[D3DTSS_ALPHAOP] = stage == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
    st[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
    st[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
    st[D3DTSS_ADDRESS] = st[D3DTSS_ADDRESSU] = st[D3DTSS_ADDRESSV] = D3DTADDRESS_WRAP;
    st[D3DTSS_MAGFILTER] = st[D3DTSS_MINFILTER] = D3DTFG_POINT;
    st[D3DTSS_MIPFILTER] = D3DTFP_NONE;
  }
  StateChanged();
}

// The counter is shared by all devices, so a paint resolved by one is not mistaken for resolved by
// another. Adding 1 makes the first number 1 and leaves 0 to mean "nothing resolved". Relaxed
// order is enough because only uniqueness matters, not the order of other memory.
void GfxDevice::StateChanged() {
  static std::atomic<uint64_t> last{0};
  mStateSerial = last.fetch_add(1, std::memory_order_relaxed) + 1;
}

GfxResult GfxDevice::BeginScene() {
  if (mInScene) return D3DERR_SCENE_IN_SCENE;
  // A fault or a lost target returns before mInScene is set, so the scene stays closed and the
  // caller can try BeginScene again.
  if (GfxResult r = GfxMachine::Get().TakeFault(GfxCall::BeginScene); Failed(r)) return r;
  if (mTarget->IsLost()) return DDERR_SURFACELOST;
  mInScene = true;
  return D3D_OK;
}

GfxResult GfxDevice::EndScene() {
  if (!mInScene) return D3DERR_SCENE_NOT_IN_SCENE;
  // The scene closes before the fault is taken, so an EndScene that fails has still ended it and
  // the next BeginScene is not refused as nested.
  mInScene = false;
  if (GfxResult r = GfxMachine::Get().TakeFault(GfxCall::EndScene); Failed(r)) return r;
  return D3D_OK;
}

GfxResult GfxDevice::SetViewport(const GfxViewport& vp) {
  if (GfxResult r = GfxMachine::Get().TakeFault(GfxCall::SetViewport); Failed(r)) return r;
  // The sums are made in 64 bits: in 32 bits an x near the top of the range plus the width would
  // wrap to a small number and pass.
  if (vp.width == 0 || vp.height == 0 || uint64_t(vp.x) + vp.width > mTarget->Width() ||
      uint64_t(vp.y) + vp.height > mTarget->Height())
    return DDERR_INVALIDPARAMS;
  mViewport = vp;
  StateChanged();
  return D3D_OK;
}

GfxResult GfxDevice::GetViewport(GfxViewport& vp) const {
  vp = mViewport;
  return D3D_OK;
}

GfxResult GfxDevice::SetTransform(GfxTransformType type, const GfxMatrix& m) {
  GfxMatrix* slot = type == D3DTRANSFORMSTATE_WORLD        ? &mWorld
                    : type == D3DTRANSFORMSTATE_VIEW       ? &mView
                    : type == D3DTRANSFORMSTATE_PROJECTION ? &mProjection
                                                           : nullptr;
  if (!slot) return DDERR_INVALIDPARAMS;
  // Setting an equal matrix keeps the serial, so paints already resolved stay valid.
  // SetRenderState and SetTextureStageState spare the serial in the same way.
  if (!(*slot == m)) {
    *slot = m;
    StateChanged();
  }
  return D3D_OK;
}

GfxResult GfxDevice::GetTransform(GfxTransformType type, GfxMatrix& m) const {
  switch (type) {
    case D3DTRANSFORMSTATE_WORLD:
      m = mWorld;
      return D3D_OK;
    case D3DTRANSFORMSTATE_VIEW:
      m = mView;
      return D3D_OK;
    case D3DTRANSFORMSTATE_PROJECTION:
      m = mProjection;
      return D3D_OK;
  }
  return DDERR_INVALIDPARAMS;
}

GfxResult GfxDevice::SetMaterial(const GfxMaterial& m) {
  mMaterial = m;
  StateChanged();
  return D3D_OK;
}

GfxResult GfxDevice::GetMaterial(GfxMaterial& m) const {
  m = mMaterial;
  return D3D_OK;
}

GfxResult GfxDevice::SetRenderState(GfxRenderState state, uint32_t value) {
  if (state >= kRenderStateCount) return DDERR_INVALIDPARAMS;
  if (mRenderStates[state] == value) return D3D_OK;
  mRenderStates[state] = value;
  StateChanged();
  return D3D_OK;
}

GfxResult GfxDevice::GetRenderState(GfxRenderState state, uint32_t& value) const {
  if (state >= kRenderStateCount) return DDERR_INVALIDPARAMS;
  value = mRenderStates[state];
  return D3D_OK;
}

GfxResult GfxDevice::SetTextureStageState(uint32_t stage, GfxTextureStageState type, uint32_t value) {
  if (stage >= mStageStates.size() || type >= kTextureStageStateCount) return DDERR_INVALIDPARAMS;
  // The whole stage is compared with this copy because one write of D3DTSS_ADDRESS can change
  // three entries, itself and the U and V modes.
  const auto before = mStageStates[stage];
  mStageStates[stage][type] = value;
  if (type == D3DTSS_ADDRESS)
    mStageStates[stage][D3DTSS_ADDRESSU] = mStageStates[stage][D3DTSS_ADDRESSV] = value;
  if (mStageStates[stage] != before) StateChanged();
  return D3D_OK;
}

GfxResult GfxDevice::GetTextureStageState(uint32_t stage, GfxTextureStageState type, uint32_t& value) const {
  if (stage >= mStageStates.size() || type >= kTextureStageStateCount) return DDERR_INVALIDPARAMS;
  value = mStageStates[stage][type];
  return D3D_OK;
}

GfxResult GfxDevice::SetTexture(uint32_t stage, std::shared_ptr<GfxSurface> texture) {
  if (stage >= mStageStates.size()) return DDERR_INVALIDPARAMS;
  if (GfxResult r = GfxMachine::Get().TakeFault(GfxCall::SetTexture); Failed(r)) return r;
  // Textures for other stages are accepted but not kept. The comparison is by pointer, so setting
  // the same surface again keeps the serial.
  if (stage == 0 && texture != mTexture) {
    mTexture = std::move(texture);
    StateChanged();
  }
  return D3D_OK;
}

namespace {

// Channels stay floats from 0 to 255 here, whereas Unpack scales them to 0 to 1 for the lighting
// sums.
void SetColor(RasterVertex& v, uint32_t argb) {
  v.b = float(argb & 255);
  v.g = float((argb >> 8) & 255);
  v.r = float((argb >> 16) & 255);
  v.a = float(argb >> 24);
}

float Channel255(float c) {
  return std::clamp(c, 0.0f, 1.0f) * 255.0f;
}

GfxColorValue Unpack(uint32_t argb) {
  return {float((argb >> 16) & 255) / 255.0f, float((argb >> 8) & 255) / 255.0f, float(argb & 255) / 255.0f,
          float(argb >> 24) / 255.0f};
}

}  // namespace

// Fills mScreen/mUsable with the vertices in screen space; a vertex behind the
// eye (w not positive) is unusable and drops the primitives that use it.
bool GfxDevice::TransformVertices(uint32_t fvf, const void* vertices, uint32_t count) {
  // Both arrays are refilled at each draw and keep their capacity. Index i in them is vertex i of
  // the caller's buffer.
  mScreen.resize(count);
  mUsable.assign(count, 1);
  const auto* bytes = static_cast<const uint8_t*>(vertices);
  // These vertices are already in screen space, so they skip the matrices, the viewport and the w
  // test, and all stay usable.
  if (fvf == D3DFVF_TLVERTEX) {
    for (uint32_t i = 0; i < count; ++i) {
      GfxTLVertex tv;
      // Copying the bytes avoids assuming that the caller's buffer is aligned for floats.
      std::memcpy(&tv, bytes + 32 * i, 32);
      RasterVertex& v = mScreen[i];
      v.x = tv.sx;
      v.y = tv.sy;
      v.z = tv.sz;
      v.rhw = tv.rhw;
      v.u = tv.tu;
      v.v = tv.tv;
      SetColor(v, tv.color);
    }
    return true;
  }
  const GfxMatrix m = MatrixMultiply(MatrixMultiply(mWorld, mView), mProjection);
  // Only D3DFVF_VERTEX is lit. With lighting off it keeps opaque white, while D3DFVF_LVERTEX
  // brings its own colour from byte 16.
  const bool lit = fvf == D3DFVF_VERTEX && mRenderStates[D3DRENDERSTATE_LIGHTING];
  const GfxColorValue ambient = Unpack(mRenderStates[D3DRENDERSTATE_AMBIENT]);
  const GfxMaterial& mat = mMaterial;
  uint32_t litColor = 0xFFFFFFFF;
  // With no lights the result does not depend on position or normal, so one colour serves the
  // whole draw. Adding 0.5 rounds to the nearest value: a channel of 0.5 gives 127.5, then 128.
  if (lit) {
    const float r = mat.emissive.r + ambient.r * mat.ambient.r;
    const float g = mat.emissive.g + ambient.g * mat.ambient.g;
    const float b = mat.emissive.b + ambient.b * mat.ambient.b;
    litColor = (uint32_t(Channel255(mat.diffuse.a) + 0.5f) << 24) | (uint32_t(Channel255(r) + 0.5f) << 16) |
               (uint32_t(Channel255(g) + 0.5f) << 8) | uint32_t(Channel255(b) + 0.5f);
  }
  const float hw = float(mViewport.width) * 0.5f, hh = float(mViewport.height) * 0.5f;
  for (uint32_t i = 0; i < count; ++i) {
    float p[8];
    std::memcpy(p, bytes + 32 * i, 32);
    uint32_t color = litColor;
    float tu = p[6], tv = p[7];
    if (fvf == D3DFVF_LVERTEX) std::memcpy(&color, bytes + 32 * i + 16, 4);
    const float x = p[0], y = p[1], z = p[2];
    const float cx = x * m.m[0][0] + y * m.m[1][0] + z * m.m[2][0] + m.m[3][0];
    const float cy = x * m.m[0][1] + y * m.m[1][1] + z * m.m[2][1] + m.m[3][1];
    const float cz = x * m.m[0][2] + y * m.m[1][2] + z * m.m[2][2] + m.m[3][2];
    const float cw = x * m.m[0][3] + y * m.m[1][3] + z * m.m[2][3] + m.m[3][3];
    RasterVertex& v = mScreen[i];
    // Written as a negation so that a NaN w is refused too. The skipped entry in mScreen may still
    // hold a vertex of an earlier draw, so mUsable has to be checked before it is read.
    if (!(cw > 1e-6f)) {
      mUsable[i] = 0;
      continue;
    }
    const float rhw = 1.0f / cw;
    // Maps -1 .. 1 onto the viewport: with x = 0 and a width of 640, a projected 0 lands at 320.
    // The y line subtracts instead because screen y grows downwards, so +1 is the top edge.
    v.x = float(mViewport.x) + (1.0f + cx * rhw) * hw;
    v.y = float(mViewport.y) + (1.0f - cy * rhw) * hh;
    v.z = mViewport.minZ + cz * rhw * (mViewport.maxZ - mViewport.minZ);
    v.rhw = rhw;
    v.u = tu;
    v.v = tv;
    SetColor(v, color);
  }
  return true;
}

// Gathers what the rasteriser needs from the stage 0 and render states. The target is a plain
// pointer that does not keep the surface alive, so the result is meant for one draw and not for
// storing.
RasterState GfxDevice::MakeRasterState() const {
  const auto& st = mStageStates[0];
  RasterState rs;
  rs.target = mTarget.get();
  // The right and bottom edges are exclusive, x + width and y + height, so the viewport itself
  // limits what is drawn.
  rs.scissor = {int(mViewport.x), int(mViewport.y), int(mViewport.x + mViewport.width),
                int(mViewport.y + mViewport.height)};
  if (mTexture) {
    rs.texels = mTexture->ArgbView();
    rs.texWidth = int(mTexture->Width());
    rs.texHeight = int(mTexture->Height());
  }
  rs.magFilter = st[D3DTSS_MAGFILTER];
  rs.minFilter = st[D3DTSS_MINFILTER];
  rs.addressU = st[D3DTSS_ADDRESSU];
  rs.addressV = st[D3DTSS_ADDRESSV];
  rs.colorOp = st[D3DTSS_COLOROP];
  rs.colorArg1 = st[D3DTSS_COLORARG1];
  rs.colorArg2 = st[D3DTSS_COLORARG2];
  rs.alphaOp = st[D3DTSS_ALPHAOP];
  rs.alphaArg1 = st[D3DTSS_ALPHAARG1];
  rs.alphaArg2 = st[D3DTSS_ALPHAARG2];
  rs.textureFactor = mRenderStates[D3DRENDERSTATE_TEXTUREFACTOR];
  rs.alphaTest = mRenderStates[D3DRENDERSTATE_ALPHATESTENABLE] != 0;
  rs.alphaFunc = mRenderStates[D3DRENDERSTATE_ALPHAFUNC];
  rs.alphaRef = mRenderStates[D3DRENDERSTATE_ALPHAREF];
  rs.blend = mRenderStates[D3DRENDERSTATE_ALPHABLENDENABLE] != 0;
  rs.srcBlend = mRenderStates[D3DRENDERSTATE_SRCBLEND];
  rs.dstBlend = mRenderStates[D3DRENDERSTATE_DESTBLEND];
  rs.flat = mRenderStates[D3DRENDERSTATE_SHADEMODE] == D3DSHADE_FLAT;
  return rs;
}

bool GfxDevice::Drawable(uint32_t a, uint32_t b, uint32_t c) const {
  // Usability comes first, since the positions of an unusable vertex mean nothing.
  if (!mUsable[a] || !mUsable[b] || !mUsable[c]) return false;
  const RasterVertex &v0 = mScreen[a], &v1 = mScreen[b], &v2 = mScreen[c];
  // Screen y grows downwards: a positive area is clockwise on screen.
  const float area = (v1.x - v0.x) * (v2.y - v0.y) - (v2.x - v0.x) * (v1.y - v0.y);
  const uint32_t cull = mRenderStates[D3DRENDERSTATE_CULLMODE];
  // For (0, 0), (10, 0), (0, 10) the area is 100, clockwise, so D3DCULL_CCW keeps it and
  // D3DCULL_CW drops it. A triangle with no area passes either mode and goes on to the rasteriser.
  return !((cull == D3DCULL_CCW && area < 0) || (cull == D3DCULL_CW && area > 0));
}

void GfxDevice::DrawTriangle(const RasterState& rs, uint32_t a, uint32_t b, uint32_t c) {
  if (Drawable(a, b, c)) RasteriseTriangle(rs, mScreen[a], mScreen[b], mScreen[c]);
}

GfxResult GfxDevice::DrawPrimitive(GfxPrimitiveType type, uint32_t fvf, const void* vertices, uint32_t count,
                                   uint32_t) {
  if (!mInScene) return D3DERR_SCENE_NOT_IN_SCENE;
  if (fvf != D3DFVF_VERTEX && fvf != D3DFVF_LVERTEX && fvf != D3DFVF_TLVERTEX) return DDERR_INVALIDPARAMS;
  // A null pointer is accepted with a count of 0: the loops below then draw nothing and the call
  // succeeds.
  if (!vertices && count) return DDERR_INVALIDPARAMS;
  if (GfxResult r = GfxMachine::Get().TakeFault(GfxCall::DrawPrimitive); Failed(r)) return r;
  // Checked before any vertex is transformed, so a lost target or texture leaves the pixels and
  // the scratch arrays alone.
  if (mTarget->IsLost() || (mTexture && mTexture->IsLost())) return DDERR_SURFACELOST;
  TransformVertices(fvf, vertices, count);
  const RasterState rs = MakeRasterState();
  switch (type) {
    case D3DPT_TRIANGLELIST:
      // One or two vertices left over at the end make no triangle and are ignored.
      for (uint32_t i = 0; i + 2 < count; i += 3) DrawTriangle(rs, i, i + 1, i + 2);
      break;
    case D3DPT_TRIANGLEFAN:
      for (uint32_t i = 1; i + 1 < count; ++i) {
        // Two neighbouring triangles that are both drawn go out as one quad.
        if (i + 2 < count && Drawable(0, i, i + 1) && Drawable(0, i + 1, i + 2)) {
          RasteriseQuad(rs, mScreen[0], mScreen[i], mScreen[i + 1], mScreen[i + 2]);
          // The quad covered two triangles, so the second is stepped over. With five vertices, all
          // drawn, i = 1 sends the quad 0, 1, 2, 3 and i = 3 sends the triangle 0, 3, 4.
          ++i;
        } else {
          DrawTriangle(rs, 0, i, i + 1);
        }
      }
      break;
    case D3DPT_TRIANGLESTRIP:
      // Each odd triangle swaps its first two vertices. The winding of a strip alternates, and
      // without the swap culling would drop every other triangle.
      for (uint32_t i = 0; i + 2 < count; ++i)
        (i & 1) ? DrawTriangle(rs, i + 1, i, i + 2) : DrawTriangle(rs, i, i + 1, i + 2);
      break;
    case D3DPT_LINELIST:
      for (uint32_t i = 0; i + 1 < count; i += 2)
        if (mUsable[i] && mUsable[i + 1]) RasteriseLine(rs, mScreen[i], mScreen[i + 1]);
      break;
    case D3DPT_LINESTRIP:
      for (uint32_t i = 0; i + 1 < count; ++i)
        if (mUsable[i] && mUsable[i + 1]) RasteriseLine(rs, mScreen[i], mScreen[i + 1]);
      break;
    default:
      return DDERR_INVALIDPARAMS;
  }
  mTarget->Touch();
  return D3D_OK;
}

// Marks only a colour whose levels really changed, so setting the same palette for each text costs
// a comparison and no new tables. The bit is added to those already waiting, as several colours
// may change before the next draw. A colour outside 0 .. 3 is ignored.
void CoveragePaint::SetLevels(int colour, const uint32_t diffuse[16], uint32_t drawn) {
  if (colour < 0 || colour > 3) return;
  if (mDrawn[colour] == drawn && std::equal(diffuse, diffuse + 16, mDiffuse[colour])) return;
  std::copy_n(diffuse, 16, mDiffuse[colour]);
  mDrawn[colour] = drawn;
  mStale |= 1u << colour;
}

void CoveragePaint::SetOffsets(float start, float end, float row) {
  if (start == mStart && end == mEnd && row == mRow) return;
  mStart = start, mEnd = end, mRow = row;
  // The offsets decide the shifts and whether the paint is usable, which ResolvePaint works out
  // only for a new state. Clearing the number forces that full pass, where a stale bit would only
  // refill tables.
  mResolvedFor = 0;
}

// Works out the paint's stale colours, or all of it for another state: what
// ShadeConstantSpan does with each level's colour, as RasteriseLine's level
// lines take it.
void GfxDevice::ResolvePaint(CoveragePaint& p) const {
  if (p.mResolvedFor != mStateSerial) {
    // Blend tables depend on the device state, so a new state makes all four colours stale, not
    // just those that changed.
    p.mStale = 15;
    p.mResolvedFor = mStateSerial;
    // DrawCoverage steps through rows as 32-bit pixels with the pitch divided by 4, so both the
    // pixel size and the pitch must fit that.
    p.mUsable = !mTexture && BytesPerPixel(mTarget->Format()) == 4 && mTarget->Pitch() % 4 == 0 &&
                LevelLineShift(p.mStart, p.mEnd, p.mRow, &p.mShiftX, &p.mShiftY);
    p.mClip = {std::max(int(mViewport.x), 0), std::max(int(mViewport.y), 0),
               std::min(int(mViewport.x + mViewport.width), int(mTarget->Width())),
               std::min(int(mViewport.y + mViewport.height), int(mTarget->Height()))};
    p.mBlender = CoverageBlenderInUse();
  }
  // An unusable paint keeps its stale bits, so each DrawCoverage calls here again but stops at
  // this test until the state or the offsets change.
  if (!p.mUsable || p.mStale == 0) return;
  const RasterState rs = MakeRasterState();
  for (int colour = 0; colour < 4; ++colour) {
    if (!(p.mStale >> colour & 1)) continue;
    uint32_t* add = p.mBlend.add[colour];
    uint32_t* scale = p.mBlend.scale[colour];
    // Entries for levels that are not drawn, level 0 among them, keep these values: nothing added
    // and the scale at its full value.
    std::fill_n(add, kCoverageBlendEntries, 0u);
    std::fill_n(scale, kCoverageBlendEntries, 0xFFFFFFFFu);
    for (int level = 1; level <= 16; ++level) {
      if (!(p.mDrawn[colour] >> level & 1)) continue;
      // The bit is numbered by the level but the colours start at level 1: level 5 tests bit 5 and
      // reads entry 4.
      if (!ResolveConstantPixel(rs, 0xFFFFFFFFu, p.mDiffuse[colour][level - 1], &add[level], &scale[level])) {
        // Worked out afresh at the next draw, whatever changes by then.
        p.mUsable = false;
        // The stale bits are left set and the next call marks all four again, so tables only
        // partly filled here are not drawn with.
        p.mResolvedFor = 0;
        return;
      }
    }
  }
  // Cleared only after every stale colour has been resolved.
  p.mStale = 0;
}

}  // namespace gfx
