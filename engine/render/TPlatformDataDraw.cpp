// The drawing operations of the display object: viewports and clipping,
// transforms and render states, blend and filter modes, vertex batches with
// the lazy 2D projection, 2D mode, render to texture, rectangle fills and the
// texel-offset probe.
#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/display/TDisplayHost.h"
#include "engine/display/TPlatformData.h"
#include "engine/render/CDisplay.h"
#include "engine/render/OutOfVideoMemory.h"
#include "engine/render/TRenderer.h"
#include "engine/texture/TTexture.h"
#include "platform/gfx/GfxD3dx.h"
#include "platform/gfx/PixelFormat.h"

using namespace gfx;

namespace {

// Copies row by row without transposing: r3 becomes m[3]. FromGfx is the exact inverse.
GfxMatrix ToGfx(const TMat4& m) {
  GfxMatrix g;
  const TVec4* rows[4] = {&m.r0, &m.r1, &m.r2, &m.r3};
  for (int i = 0; i < 4; ++i) {
    g.m[i][0] = rows[i]->x;
    g.m[i][1] = rows[i]->y;
    g.m[i][2] = rows[i]->z;
    g.m[i][3] = rows[i]->w;
  }
  return g;
}

TMat4 FromGfx(const GfxMatrix& g) {
  TMat4 m;
  TVec4* rows[4] = {&m.r0, &m.r1, &m.r2, &m.r3};
  for (int i = 0; i < 4; ++i) *rows[i] = TVec4(g.m[i][0], g.m[i][1], g.m[i][2], g.m[i][3]);
  return m;
}

TRect Intersection(const TRect& a, const TRect& b) {
  TRect r;
  r.Intersect(a, b);
  return r;
}

// A colour as a raw pixel of `format`: each channel is its mask AND the
// channel's value times the mask (a channel that is not a number counts as 0).
uint32_t RawColor(GfxFormat format, const TColor& c) {
  // The masks give position and width of each channel. With a red mask of 0xFF0000, 0.5 gives
  // 0x7F8000 and the AND leaves 0x7F0000. Capping at 1 keeps the product within the mask, so the
  // conversion cannot overflow.
  const GfxPixelFormat pf = DescribeFormat(format);
  auto part = [](uint32_t mask, float v) {
    const double clamped = v > 0.0f ? std::min(double(v), 1.0) : 0.0;
    return mask & uint32_t(double(mask) * clamped);
  };
  return part(pf.redMask, c.r) | part(pf.greenMask, c.g) | part(pf.blueMask, c.b) | part(pf.alphaMask, c.a);
}

// A screen rectangle in the pixels of a parent window drawn at `scale`.
TRect Scaled(const TRect& r, float scale) {
  // Each edge is scaled by itself and cut towards zero: 15 at scale 0.5 becomes 7.
  auto one = [scale](int v) { return int(float(v) * scale); };
  return TRect(one(r.left), one(r.top), one(r.right), one(r.bottom));
}

}  // namespace

bool TPlatformData::Check(GfxResult result) {
  // Every failure becomes false, but running out of video memory is also reported to the installed
  // handler before the caller goes on.
  if (result == DDERR_OUTOFVIDEOMEMORY) ReportOutOfVideoMemory();
  return Succeeded(result);
}

// ---------------------------------------------------------------------------
// Viewports and clipping

// The viewport, cut by the target and the clip, clamped into the target.
TRect TPlatformData::ClippedViewport() const {
  const TPlatformDevice& d = *mDevice;
  TRect r = Intersection(Intersection(d.viewport, d.targetRect), d.clipRect);
  const int w = d.targetRect.right, h = d.targetRect.bottom;
  // The lower bound of 0 in std::max keeps the clamp range valid for a target without size. Right
  // and bottom are then held at or beyond left and top, so callers may get an empty rectangle but
  // never one with a negative size.
  r.left = std::clamp(r.left, 0, std::max(0, w - 1));
  r.top = std::clamp(r.top, 0, std::max(0, h - 1));
  r.right = std::max(std::min(r.right, w), r.left);
  r.bottom = std::max(std::min(r.bottom, h), r.top);
  return r;
}

void TPlatformData::ApplyViewport() {
  TPlatformDevice& d = *mDevice;
  if (!d.device) return;
  TRect r = ClippedViewport();
  // An embedded display is drawn scaled into its parent. Edges are rounded, not sizes, so
  // neighbours still meet: at 0.5 the spans 0 to 15 and 15 to 30 become 0 to 8 and 8 to 15.
  if (d.embedded) {
    const float s = d.mouseScale;
    auto scale = [s](int v) { return int(float(v) * s + 0.5f); };
    r = TRect(scale(r.left), scale(r.top), scale(r.right), scale(r.bottom));
    const int maxW = scale(d.targetRect.right), maxH = scale(d.targetRect.bottom);
    r.right = std::min(r.right, maxW);
    r.bottom = std::min(r.bottom, maxH);
  }
  GfxViewport vp;
  vp.x = uint32_t(std::max(r.left, 0));
  vp.y = uint32_t(std::max(r.top, 0));
  vp.width = uint32_t(std::max(r.right - r.left, 0));
  vp.height = uint32_t(std::max(r.bottom - r.top, 0));
  vp.minZ = 0.0f;
  vp.maxZ = 1.0f;
  // The device refuses an empty viewport and keeps the one before it, so
  // batches are refused here until the clip opens again.
  mViewportEmpty = vp.width == 0 || vp.height == 0;
  // The result is kept in a member because SetViewport must know whether the device accepted the
  // rectangle.
  mLastViewportResult = d.device->SetViewport(vp);
  Check(mLastViewportResult);
}

void TPlatformData::SetViewport(int x0, int y0, int x1, int y1) {
  TPlatformDevice& d = *mDevice;
  // The 2D projection is computed from the clipped viewport, so every change of viewport or clip
  // marks it for rebuilding.
  d.projectionDirty = true;
  const TRect previous = d.viewport;
  d.viewport = TRect(x0, y0, x1, y1);
  ApplyViewport();
  // A refused rectangle is taken back and the previous one applied again, which also recomputes
  // mViewportEmpty. GetViewport then reports the old rectangle.
  if (d.device && Failed(mLastViewportResult)) {
    LogMessage("Bad viewport: %d, %d, %d, %d", x0, y0, x1, y1);
    d.viewport = previous;
    ApplyViewport();
  }
}

void TPlatformData::GetViewport(int* x0, int* y0, int* x1, int* y1) const {
  // Gives the viewport as requested, before target and clip cut it. Null pointers are skipped.
  const TRect& v = mDevice->viewport;
  if (x0) *x0 = v.left;
  if (y0) *y0 = v.top;
  if (x1) *x1 = v.right;
  if (y1) *y1 = v.bottom;
}

void TPlatformData::PushViewport(int x0, int y0, int x1, int y1) {
  // The old viewport is stored even if the new one is refused, so each push can be matched by one
  // pop.
  mDevice->viewportStack.push_back(mDevice->viewport);
  SetViewport(x0, y0, x1, y1);
}

void TPlatformData::PopViewport() {
  TPlatformDevice& d = *mDevice;
  // A pop without a push is ignored and the viewport stays.
  if (d.viewportStack.empty()) return;
  d.viewport = d.viewportStack.back();
  d.viewportStack.pop_back();
  d.projectionDirty = true;
  ApplyViewport();
}

void TPlatformData::SetClipRect(const TRect& rect) {
  // The stored viewport is left alone; the clip is combined with it in ClippedViewport, so
  // widening the clip later brings the hidden part back.
  mDevice->clipRect = rect;
  mDevice->projectionDirty = true;
  ApplyViewport();
}

// ---------------------------------------------------------------------------
// Transforms and states

void TPlatformData::SetWorldTransform(const TMat4& m) {
  if (mDevice->device) mDevice->device->SetTransform(D3DTRANSFORMSTATE_WORLD, ToGfx(m));
}

void TPlatformData::SetViewTransform(const TMat4& m) {
  if (mDevice->device) mDevice->device->SetTransform(D3DTRANSFORMSTATE_VIEW, ToGfx(m));
}

void TPlatformData::SetProjection(const TMat4& m) {
  if (!mDevice->device) return;
  mDevice->device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, ToGfx(m));
  mDevice->projection = m;
  mDevice->projectionDirty = true;
}

void TPlatformData::SetPerspective(float nearPlane, float farPlane, float fovY, float aspect) {
  TPlatformDevice& d = *mDevice;
  // The planes are stored even without a device, since the 2D projection passes them on as well.
  d.nearPlane = nearPlane;
  d.farPlane = farPlane;
  if (!d.device) return;
  const TRect c = ClippedViewport();
  const TRect& v = d.viewport;
  const float cw = float(c.right - c.left), ch = float(c.bottom - c.top);
  const float vw = float(v.right - v.left), vh = float(v.bottom - v.top);
  // An aspect of 0 asks for height divided by width of the visible part: 640x480 gives 0.75.
  if (aspect == 0.0f && cw > 0.0f) aspect = ch / cw;
  // When the clip hides part of the height, the angle shrinks so that objects keep their size on
  // screen. A 90 degree angle with half the height left becomes 2 * atan(0.5), about 53 degrees.
  if (ch < vh && vh > 0.0f) fovY = 2.0f * std::atan(std::tan(fovY / 2.0f) * ch / vh);
  TVec2 offset;
  // The shift of the visible part's centre, in half-widths of the viewport. Cutting a viewport of
  // 0 to 640 down to 0 to 320 gives -320 / 640 = -0.5, while equal cuts on both sides cancel out.
  if (vw > 0.0f) offset.x = float(c.right - v.right) / vw + float(c.left - v.left) / vw;
  if (vh > 0.0f) offset.y = float(c.bottom - v.bottom) / vh + float(c.top - v.top) / vh;
  TMat4 m;
  m.SetPerspective(nearPlane, farPlane, fovY, aspect, offset);
  d.device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, ToGfx(m));
}

void TPlatformData::SetCullMode(int mode) {
  if (!mDevice->device) return;
  const uint32_t cull = mode == 2 ? D3DCULL_CW : mode == 3 ? D3DCULL_CCW : D3DCULL_NONE;
  mDevice->device->SetRenderState(D3DRENDERSTATE_CULLMODE, cull);
}

void TPlatformData::SetShadeMode(int mode) {
  if (mDevice->device)
    mDevice->device->SetRenderState(D3DRENDERSTATE_SHADEMODE, mode == 2 ? D3DSHADE_GOURAUD : D3DSHADE_FLAT);
}

void TPlatformData::SetAmbient(const TColor& colour) {
  if (mDevice->device) mDevice->device->SetRenderState(D3DRENDERSTATE_AMBIENT, TColor32(colour).Get());
}

void TPlatformData::SetMaterial(const D3DMATERIAL7& material) {
  if (mDevice->device) mDevice->device->SetMaterial(material);
}

void TPlatformData::SetZEnable(bool on) {
  if (mDevice->device) mDevice->device->SetRenderState(D3DRENDERSTATE_ZENABLE, on);
}

void TPlatformData::SetZWrite(bool on) {
  if (mDevice->device) mDevice->device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, on);
}

void TPlatformData::SetTextureAddress(int u, int v) {
  if (!mDevice->device) return;
  // 1 wraps, 2 mirrors and everything else clamps, including the 0 that Begin2d passes.
  auto mode = [](int m) {
    return m == 1 ? D3DTADDRESS_WRAP : m == 2 ? D3DTADDRESS_MIRROR : D3DTADDRESS_CLAMP;
  };
  mDevice->device->SetTextureStageState(0, D3DTSS_ADDRESSU, mode(u));
  mDevice->device->SetTextureStageState(0, D3DTSS_ADDRESSV, mode(v));
}

void TPlatformData::SetFilterMode(int mode) {
  GfxDevice* dev = mDevice->device.get();
  // An unknown mode leaves the filters as they are. The mip filter below takes its values from its
  // own set of constants, D3DTFP and not D3DTFG.
  if (!dev || (mode != 0 && mode != 1)) return;
  dev->SetTextureStageState(0, D3DTSS_MAGFILTER, mode ? D3DTFG_LINEAR : D3DTFG_POINT);
  dev->SetTextureStageState(0, D3DTSS_MINFILTER, mode ? D3DTFG_LINEAR : D3DTFG_POINT);
  dev->SetTextureStageState(0, D3DTSS_MIPFILTER, mode ? D3DTFP_LINEAR : D3DTFP_POINT);
}

void TPlatformData::SetBlendMode(int mode) {
  GfxDevice* dev = mDevice->device.get();
  if (!dev) return;
  // Both tests are needed: targetKind keeps its value after a pass ends, while targetTexture is
  // emptied.
  const bool kind4 = mDevice->targetTexture && mDevice->targetKind == 4;
  // Enables blending along with the factors, because mode 1 may have switched it off.
  auto blend = [dev](uint32_t src, uint32_t dst) {
    dev->SetRenderState(D3DRENDERSTATE_SRCBLEND, src);
    dev->SetRenderState(D3DRENDERSTATE_DESTBLEND, dst);
    dev->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
  };
  switch (mode) {
    case 0:
      // In a kind 4 pass the alpha stage set below is constantly full. These factors therefore add
      // grey levels there, while on screen they blend by alpha.
      kind4 ? blend(D3DBLEND_SRCALPHA, D3DBLEND_ONE) : blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
      break;
    case 1:
      dev->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
      break;
    case 2:
      blend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
      break;
    case 3:
      // On screen this darkens: the target is multiplied by one minus the source colour, so white
      // drawn here gives black. In a kind 4 pass full alpha makes it overwrite the target.
      kind4 ? blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA) : blend(D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR);
      break;
    case 4:
      blend(D3DBLEND_ZERO, D3DBLEND_SRCCOLOR);
      break;
    // An unknown mode keeps the current blend factors, yet the texture stage is still set up
    // below.
    default:
      break;
  }
  // The constant factor is opaque white. The stages below that select D3DTA_TFACTOR read their
  // full alpha from it.
  dev->SetRenderState(D3DRENDERSTATE_TEXTUREFACTOR, 0xFFFFFFFF);
  if (kind4) {
    // The texture's alpha is drawn as a grey level into an opaque target.
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE);
    dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
    dev->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    return;
  }
  dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  // Mode 1 draws opaque, so its alpha comes from the constant and the texture's alpha is ignored.
  dev->SetTextureStageState(0, D3DTSS_ALPHAARG1, mode == 1 ? D3DTA_TFACTOR : D3DTA_TEXTURE);
  dev->SetTextureStageState(0, D3DTSS_ALPHAOP, mode == 1 ? D3DTOP_SELECTARG1 : D3DTOP_MODULATE);
}

void TPlatformData::SetTexture(const std::shared_ptr<TTexture>& texture) {
  if (!IsDeviceReady()) return;
  std::shared_ptr<GfxSurface> surface;
  // A plain surface is not bound as a texture. It leaves the pointer empty, which unbinds the
  // stage just as a null texture does.
  if (texture && !texture->IsPlainSurface()) surface = texture->GetSurface();
  mDevice->device->SetTexture(0, std::move(surface));
}

// ---------------------------------------------------------------------------
// Vertex batches

uint32_t TPlatformData::SetVertexKind(int kind) {
  GfxDevice* dev = mDevice->device.get();
  // Kinds 1 to 3 bring finished colours, so the device's lighting is switched off for them and on
  // for the rest.
  const bool preLit = kind == 1 || kind == 2 || kind == 3;
  if (dev) dev->SetRenderState(D3DRENDERSTATE_LIGHTING, preLit ? 0 : 1);
  // These vertices are already in screen pixels and no projection applies, so the rebuild below is
  // skipped.
  if (kind == 3) return D3DFVF_TLVERTEX;
  // Rebuilding waits until a batch needs it, so several viewport and clip changes between two
  // batches cost one rebuild.
  if (mDevice->projectionDirty && TRenderer::Instance()->IsIn2d()) Rebuild2dProjection();
  return preLit ? D3DFVF_LVERTEX : D3DFVF_VERTEX;
}

// The orthographic projection of 2D mode over the clipped viewport, moved by
// the texel offset, with z passed through.
void TPlatformData::Rebuild2dProjection() {
  TPlatformDevice& d = *mDevice;
  const TRect c = ClippedViewport();
  // Keeps 2D coordinates relative to the viewport when the clip cuts its left or top. With the
  // viewport at 50 and the clip at 80, the offset is 30, so x = 30 falls on screen pixel 80 and a
  // picture does not slide as the clip moves.
  const float xOffset = float(std::max(0, d.clipRect.left - d.viewport.left));
  const float yOffset = float(std::max(0, d.clipRect.top - d.viewport.top));
  const float w = float(c.right - c.left), h = float(c.bottom - c.top);
  const float t = d.texelOffset;
  // Bottom is passed before top with the larger value, so y grows downwards. With a texel offset
  // of -0.5, a 200 wide area at offset 30 spans 30.5 to 230.5.
  GfxMatrix m = D3DXMatrixOrthoOffCenterLH(xOffset - t, xOffset + w - t, yOffset + h - t, yOffset - t,
                                           d.nearPlane, d.farPlane);
  // Replaces the depth terms with those of an identity matrix, so the near and far planes have no
  // effect on z in 2D.
  m.m[2][2] = 1.0f;
  m.m[2][3] = 0.0f;
  m.m[3][2] = 0.0f;
  m.m[3][3] = 1.0f;
  d.projectionDirty = false;
  SetProjection(FromGfx(m));
}

void TPlatformData::DrawVertices(int primitive, const TVertexArray& batch) {
  // Sets lighting and projection even when the batch is then refused for being empty, for lack of
  // a device or for an empty viewport.
  const uint32_t fvf = SetVertexKind(batch.GetKind());
  if (!mDevice->device || batch.GetCount() <= 0 || mViewportEmpty) return;
  const GfxResult r = mDevice->device->DrawPrimitive(static_cast<GfxPrimitiveType>(primitive), fvf,
                                                     batch.GetVertices(), uint32_t(batch.GetCount()), 0);
  // Other draw errors are dropped without a word; the batch is simply not shown.
  if (r == DDERR_OUTOFVIDEOMEMORY) {
    LogMessage("DrawVertices out of video memory");
    HandleOutOfVideoMemory();
  }
}

// ---------------------------------------------------------------------------
// 2D mode

bool TPlatformData::Begin2d() {
  if (GfxDevice* dev = mDevice->device.get()) {
    // Puts the device into a known state, since 3D drawing may have left any of these set: clamped
    // linear textures, alpha blending, no depth test or write, no culling and identity transforms.
    dev->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, 0);
    dev->SetRenderState(D3DRENDERSTATE_CLIPPING, 0);
    SetTextureAddress(0, 0);
    SetBlendMode(0);
    SetFilterMode(1);
    SetZEnable(false);
    SetZWrite(false);
    SetCullMode(0);
    SetWorldTransform(TMat4());
    SetViewTransform(TMat4());
  }
  // The projection may still be a 3D one, so the first 2D batch has to build its own.
  mDevice->projectionDirty = true;
  return true;
}

void TPlatformData::End2d() {
  // Goes through the renderer and not straight to the device, so that the renderer's current
  // texture is reset as well. The blend, depth and cull states from Begin2d are not restored here.
  TRenderer::Instance()->SetTexture(nullptr);
  SetWorldTransform(TMat4());
  SetViewTransform(TMat4());
}

// ---------------------------------------------------------------------------
// Render to texture: the pass draws into the top-left corner of the back
// buffer and is copied into the texture at the end.

bool TPlatformData::BeginRenderToTexture(const std::shared_ptr<TTexture>& target, int kind) {
  TPlatformDevice& d = *mDevice;
  if (!target || !IsDeviceReady()) return false;
  d.targetKind = kind;
  d.targetTexture = target;
  // Gives the pass a viewport of the texture's full size; EndRenderToTexture pops it again, so the
  // two calls must be paired.
  PushViewport(0, 0, target->GetWidth(), target->GetHeight());
  // Read after the push, so this holds the pass's rectangle, which EndRenderToTexture uses as the
  // area to copy.
  d.savedScreenRect = d.viewport;
  // The pass draws over the back buffer, so the screen must be drawn again after it.
  DisplayHost().requestRedraw();
  // The part of the texture that fits the back buffer: a 1024x512 texture on an 800x600 target
  // gives 800x512.
  const TRect corner(0, 0, std::min(target->GetWidth(), d.targetRect.right),
                     std::min(target->GetHeight(), d.targetRect.bottom));
  // Kinds 2 and 3 draw on top of what the texture already holds, so its picture is copied in
  // first. Kind 4 starts from black, and other kinds start from whatever the back buffer contains.
  if ((kind == 2 || kind == 3) && target->GetSurface() && d.renderTarget && corner.right > 0 &&
      corner.bottom > 0) {
    const GfxRect r{corner.left, corner.top, corner.right, corner.bottom};
    Check(d.renderTarget->Blt(&r, target->GetSurface().get(), &r, DDBLT_WAIT, nullptr));
  } else if (kind == 4) {
    FillRect(corner, TColor(0, 0, 0, 0), nullptr);
  }
  if (!BeginDraw(false)) {
    // Undo the pass completely, so the next frame draws with the screen's viewport.
    d.targetTexture.reset();
    PopViewport();
    d.savedScreenRect = d.targetRect;
    return false;
  }
  return true;
}

void TPlatformData::EndRenderToTexture() {
  TPlatformDevice& d = *mDevice;
  // Drawing ends before the back buffer is read, and the screen's viewport returns before any of
  // the early exits below.
  EndDraw(false);
  PopViewport();
  const TRect area(0, 0, std::min(d.savedScreenRect.right, d.targetRect.right),
                   std::min(d.savedScreenRect.bottom, d.targetRect.bottom));
  d.savedScreenRect = d.targetRect;
  // Emptying the member here ends the kind 4 rules of SetBlendMode even if nothing can be copied.
  std::shared_ptr<TTexture> target = std::move(d.targetTexture);
  d.targetTexture.reset();
  if (!target || !target->GetSurface() || !d.renderTarget) return;
  GfxSurface& tex = *target->GetSurface();
  GfxSurface& back = *d.renderTarget;
  // The surface may differ in size from the texture, so the area is cut to its real pixels as
  // well.
  const TRect cut = Intersection(area, TRect(0, 0, int(tex.Width()), int(tex.Height())));
  if (cut.right <= cut.left || cut.bottom <= cut.top) return;
  const GfxRect r{cut.left, cut.top, cut.right, cut.bottom};
  if (d.targetKind == 4) {
    // Each texture pixel's alpha becomes the grey level of the picture drawn.
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        // The picture is grey, so the lowest channel is enough. Grey 0x80 over a texture pixel
        // 0xFF123456 gives 0x80123456: the colour stays and the alpha is replaced.
        const uint32_t grey = back.ReadArgb(x, y) & 0xFF;
        tex.WriteArgb(x, y, (tex.ReadArgb(x, y) & 0xFFFFFFu) | (grey << 24));
      }
    return;
  }
  // The direct copy is tried only from a back buffer of 4 bytes per pixel; any other depth, or a
  // failed copy, goes through the GDI copy.
  const bool copied = BytesPerPixel(back.Format()) == 4 && Check(tex.Blt(&r, &back, &r, DDBLT_WAIT, nullptr));
  if (!copied) Check(GdiStretchCopy(tex, r, back, r));
  // Every kind but 1 ends up opaque, over the whole texture and not just the copied area. Kind 1
  // keeps the alpha that the copy delivered.
  if (d.targetKind != 1) {
    for (int y = 0; y < int(tex.Height()); ++y)
      for (int x = 0; x < int(tex.Width()); ++x) tex.WriteArgb(x, y, tex.ReadArgb(x, y) | 0xFF000000u);
  }
}

// ---------------------------------------------------------------------------
// Rectangle fills

void TPlatformData::FillRect(const TRect& rect, const TColor& colour,
                             const std::shared_ptr<TTexture>& target) {
  TPlatformDevice& d = *mDevice;
  if (!d.device) return;
  // A texture, or the back buffer outside a scene, is filled by a colour blit. It writes the raw
  // value, alpha included, without blending, unlike the quad further down.
  if (target || !d.sceneOpen) {
    GfxSurface* surface = target ? target->GetSurface().get() : d.renderTarget.get();
    if (!surface) return;
    TRect r = rect;
    // The renderer's clip and the target bounds are screen coordinates, so they do not apply to a
    // texture. They are applied before scaling, while the rectangle is still in unscaled pixels.
    if (!target) r = Intersection(Intersection(r, TRenderer::Instance()->GetClipRect()), d.targetRect);
    if (!target && d.embedded) r = Scaled(r, d.mouseScale);
    // Cuts to the surface's real pixels after scaling, so the blit never gets a rectangle outside
    // it.
    r = Intersection(r, TRect(0, 0, int(surface->Width()), int(surface->Height())));
    if (r.right <= r.left || r.bottom <= r.top) return;
    const GfxRect g{r.left, r.top, r.right, r.bottom};
    GfxBltFx fx;
    fx.fillColor = RawColor(surface->Format(), colour);
    Check(surface->Blt(&g, nullptr, nullptr, DDBLT_COLORFILL, &fx));
    return;
  }
  // Inside a frame: an untextured quad given in target pixels, so that the
  // projection, the transforms and the texel offset of the moment (whether
  // or not 2D mode is on) cannot move it; the device's viewport, which holds
  // the viewport, the target and the clip, cuts it.
  TRect r = Intersection(rect, d.targetRect);
  if (r.right <= r.left || r.bottom <= r.top) return;
  if (d.embedded) r = Scaled(r, d.mouseScale);
  TRenderer* renderer = TRenderer::Instance();
  // The current texture is remembered and put back after the quad, so the caller's next batch
  // still draws with it.
  const std::shared_ptr<TTexture> saved = renderer->GetTexture();
  renderer->SetTexture(nullptr);
  SetBlendMode(0);
  const float l = float(r.left), t = float(r.top), rt = float(r.right), b = float(r.bottom);
  const uint32_t c = TColor32(colour).Get();
  // The corners run clockwise from the top left, as the triangle fan needs: it splits the quad
  // into corners 0, 1, 2 and 0, 2, 3.
  TScreenVertex v[4] = {{l, t, 0, 1, c, 0, 0, 0},
                        {rt, t, 0, 1, c, 0, 1, 0},
                        {rt, b, 0, 1, c, 0, 1, 1},
                        {l, b, 0, 1, c, 0, 0, 1}};
  DrawVertices(D3DPT_TRIANGLEFAN, TVertexArray(v, 4));
  renderer->SetTexture(saved);
}

// ---------------------------------------------------------------------------
// The texel-offset probe: draws a marked 16x16 texture with ten candidate
// offsets and keeps the first one whose corner texels land on their pixels.

namespace {

void DrawProbeCopy(TPlatformData& pd, float x) {
  TLitVertex v[4];
  // The quad is exactly 16 pixels wide and high for a 16x16 texture, so one texel covers one pixel
  // and any misplacement comes from the offset under test.
  TVec2 corners[4] = {TVec2(x, 0), TVec2(x + 16, 0), TVec2(x + 16, 16), TVec2(x, 16)};
  const TVec2 uv[2] = {TVec2(0, 0), TVec2(1, 1)};
  FillQuadVertices(TVec2(0, 0), v, corners, uv, TMat3(), 1.0f, TColor(1, 1, 1, 1));
  pd.DrawVertices(D3DPT_TRIANGLEFAN, TVertexArray(v, 4, TVertexArray::kPreLitQuad));
}

bool IsBlack(uint32_t argb) {
  // Alpha is ignored, since the probe compares colours alone.
  return (argb & 0xFFFFFFu) == 0;
}

}  // namespace

void TPlatformData::ProbeTexelOffset() {
  TPlatformDevice& d = *mDevice;
  if (d.probeDone) return;
  // Set before the work starts, so a probe that fails is not repeated.
  d.probeDone = true;
  TRenderer* renderer = TRenderer::Instance();
  std::shared_ptr<TTexture> small = TTexture::Create(16, 16, true);
  std::shared_ptr<TTexture> big = TTexture::Create(1024, 512, true);
  float found = -0.5f;
  bool matched = false;
  if (small && big && small->GetSurface() && big->GetSurface()) {
    GfxSurface& s = *small->GetSurface();
    // White with a black texel at the top left and the bottom right. A picture shifted by one
    // pixel in either direction puts white, or the neighbouring picture, on at least one of the
    // two test pixels.
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) s.WriteArgb(x, y, 0xFFFFFFFFu);
    s.WriteArgb(0, 0, 0xFF000000u);
    s.WriteArgb(15, 15, 0xFF000000u);
    FillRect(TRect(0, 0, 512, 512), TColor(1, 0, 0, 1), big);
    if (renderer->BeginRenderToTexture(big, 1)) {
      if (renderer->Begin2d()) {
        // Point filtering keeps the marks pure black; linear filtering could mix them with the
        // white around them.
        renderer->SetFilterMode(0);
        renderer->SetTexture(small);
        for (int i = 0; i < 10; ++i) {
          // The candidates run from -0.5 for i = 0 over 0 for i = 5 to 0.4 for i = 9. Marking the
          // projection afterwards is what makes each copy use its own offset.
          d.texelOffset = float(i) * 0.1f - 0.5f;
          d.projectionDirty = true;
          DrawProbeCopy(*this, float(16 * i));
        }
        renderer->SetFilterMode(1);
        renderer->End2d();
      }
      // The pixels reach the texture in this call, so they can be read only after it.
      renderer->EndRenderToTexture();
      const GfxSurface& b = *big->GetSurface();
      for (int i = 0; i < 10 && !matched; ++i) {
        // Copy i starts at x = 16 * i. For i = 3 the test reads (48, 0) and (63, 15), and a match
        // keeps -0.2. Later candidates are not looked at once one fits.
        if (IsBlack(b.ReadArgb(16 * i, 0)) && IsBlack(b.ReadArgb(16 * i + 15, 15))) {
          found = float(i) * 0.1f - 0.5f;
          matched = true;
        }
      }
    }
  }
  d.texelOffset = matched ? found : -0.5f;
  d.projectionDirty = true;
  // The probe has drawn over the back buffer. FillRect obeys the renderer's clip, so the clip is
  // opened to the whole target while the traces are painted black.
  renderer->PushClipRect(d.targetRect);
  FillRect(d.targetRect, TColor(0, 0, 0, 1), nullptr);
  renderer->PopClipRect();
}
