// The display object's set-up, frames and device state in their simplest
// working form: one display of the requested size and mode, frames opened and
// presented, loss noticed. The fallback chain between window and full screen,
// the message boxes, device restoration with the asset passes and the
// low-memory settings file replace this file with the full display device.
#include "engine/core/EngineTime.h"
#include "engine/core/Log.h"
#include "engine/display/TPlatformData.h"
#include "engine/render/CDisplay.h"
#include "engine/render/OutOfVideoMemory.h"

using namespace gfx;

namespace {
TPlatformData* gPlatformData = nullptr;
}

// Registers the object twice, as the program's display and as the textures' host. A second
// instance would take over both places.
TPlatformData::TPlatformData() : mDevice(std::make_unique<TPlatformDevice>()) {
  gPlatformData = this;
  TTextureHost::SetCurrent(this);
}

// Each registration is cleared only if it still points here, so destroying an older object leaves
// a newer one registered.
TPlatformData::~TPlatformData() {
  if (TTextureHost::Get() == this) TTextureHost::SetCurrent(nullptr);
  if (gPlatformData == this) gPlatformData = nullptr;
}

TPlatformData* TPlatformData::Instance() {
  return gPlatformData;
}

// Any of the pointers may be null. The target rectangle starts at (0, 0), so its right and bottom
// edges are the width and height.
void TPlatformData::GetDisplayMode(int* width, int* height, bool* fullScreen) const {
  if (width) *width = mDevice->targetRect.right;
  if (height) *height = mDevice->targetRect.bottom;
  if (fullScreen) *fullScreen = mDevice->fullScreen;
}

// Drops the old device and builds a new one, unless the same mode is already set up and force is
// false. On failure it returns false with no device, but the size and mode fields already hold the
// requested values, so GetDisplayMode reports those.
bool TPlatformData::SetDisplay(int width, int height, bool fullScreen, bool force, bool, bool child) {
  TPlatformDevice& d = *mDevice;
  if (!force && d.device && fullScreen == d.fullScreen && width == d.targetRect.right &&
      height == d.targetRect.bottom)
    return true;
  d.fullScreen = fullScreen;
  // All the rectangles restart at the full display, and the viewport stack is emptied, since saved
  // viewports belong to the old size.
  d.viewport = d.targetRect = d.savedScreenRect = d.clipRect = TRect(0, 0, width, height);
  d.viewportStack.clear();
  // The references held here are released before DestroyObjects, so that they do not keep the old
  // device and surfaces alive while the new display is created.
  d.device.reset();
  d.renderTarget.reset();
  d.screenSurface.reset();
  d.mDirectDraw.reset();
  d.sceneOpen = false;
  d.lost = false;
  d.frameCount = 0;
  if (!d.display) d.display = std::make_unique<CDisplay>();
  d.display->DestroyObjects();
  // Full screen asks for 16 bits per pixel in low-memory mode and 32 otherwise. The windowed call
  // is given no depth.
  const HRESULT r = fullScreen ? d.display->Create(d.window, width, height, d.lowMemoryVideo ? 16 : 32, 0)
                               : d.display->CreateWindowedDisplay(d.window, 0, width, height, true,
                                                                  child ? CDisplay::kChildWindow : 0);
  if (Failed(r)) {
    LogMessage("SetDisplay: the display could not be set up (0x%08x)", unsigned(r));
    return false;
  }
  d.mDirectDraw = d.display->GetDirectDrawPtr();
  std::shared_ptr<GfxDevice> device;
  // Hardware transform and lighting is tried first, then plain hardware. After the second attempt
  // `dr` holds only that attempt's result.
  GfxResult dr = d.mDirectDraw->CreateDevice(GfxDeviceKind::HardwareTnl, d.display->GetBackBuffer(), device);
  if (Failed(dr))
    dr = d.mDirectDraw->CreateDevice(GfxDeviceKind::Hardware, d.display->GetBackBuffer(), device);
  if (Failed(dr)) {
    Check(dr);
    LogMessage("SetDisplay: no Direct3D device (0x%08x)", unsigned(dr));
    // The device is already null here; dropping DirectDraw as well makes GetScreenDepth return its
    // default instead of asking a display without a device.
    d.mDirectDraw.reset();
    return false;
  }
  d.device = device;
  const GfxDeviceCaps& caps = device->Caps();
  d.separateTextureMemories = caps.separateTextureMemories;
  d.noSpecularGouraud = !caps.specularGouraud;
  // An aspect limit of 0 counts as no limit. A limit of 8 makes the textures square only, while 64
  // or more does not.
  d.squareTexturesOnly =
      caps.squareTexturesOnly || (caps.maxTextureAspectRatio != 0 && caps.maxTextureAspectRatio < 64);
  d.renderTarget = d.screenSurface = device->RenderTarget();
  // Must come after `d.device` and the rectangles are set: it dereferences the device and applies
  // the viewport.
  ApplyDeviceDefaults();
  return true;
}

// The device states every display starts from, then the 3D defaults.
void TPlatformData::ApplyDeviceDefaults() {
  GfxDevice& dev = *mDevice->device;
  dev.SetRenderState(D3DRENDERSTATE_AMBIENT, 0xFFFFFFFF);
  dev.SetRenderState(D3DRENDERSTATE_ZENABLE, 1);
  dev.SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, 1);
  dev.SetRenderState(D3DRENDERSTATE_COLORVERTEX, 1);
  dev.SetRenderState(D3DRENDERSTATE_LIGHTING, 1);
  dev.SetRenderState(D3DRENDERSTATE_NORMALIZENORMALS, 1);
  // All four material sources are the material, so lighting ignores vertex colours even though
  // COLORVERTEX is on.
  dev.SetRenderState(D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
  dev.SetRenderState(D3DRENDERSTATE_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
  dev.SetRenderState(D3DRENDERSTATE_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
  dev.SetRenderState(D3DRENDERSTATE_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
  // Ordinary alpha blending: source times alpha plus target times one minus alpha. A source of 1.0
  // with alpha 0.25 over 0.2 gives 0.25 + 0.15 = 0.4.
  dev.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  dev.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  dev.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
  dev.SetRenderState(D3DRENDERSTATE_WRAP0, 0);
  dev.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
  dev.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFG_LINEAR);
  dev.SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_LINEAR);
  dev.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
  // In stage 0 the current colour is the diffuse colour, so the texture is multiplied by it, and
  // the alpha likewise.
  dev.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  dev.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  dev.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
  dev.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  // With a reference of 1 and GREATEREQUAL, only pixels with alpha 0 are rejected. Blending would
  // leave their colour unchanged, but without the test they would still write depth.
  dev.SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 1);
  dev.SetRenderState(D3DRENDERSTATE_ALPHAREF, 1);
  dev.SetRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  dev.SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
  ApplyViewport();
  SetWorldTransform(TMat4());
  SetViewTransform(TMat4());
  // The field of view is in radians: 0.7853982 is a quarter of pi, or 45 degrees.
  SetPerspective(0.1f, 1000.0f, 0.7853982f, 0.0f);
  SetAmbient(TColor(1, 1, 1, 1));
  D3DMATERIAL7 m;
  m.diffuse = {1, 1, 1, 1};
  m.ambient = {0.5f, 0.5f, 0.5f, 1};
  m.specular = {1, 1, 1, 1};
  m.emissive = {0, 0, 0, 1};
  m.power = 1.0f;
  SetMaterial(m);
}

// Looks only at the stored flag and pointers and does not query the device. Each failing call also
// stamps the loss time again, which restarts the 250 ms that MarkLostThrottled waits.
bool TPlatformData::IsDeviceReady() {
  TPlatformDevice& d = *mDevice;
  if (!d.lost && d.mDirectDraw && d.device) return true;
  d.lost = true;
  d.lossTime = int(GetEngineTime());
  return false;
}

// Nothing may be drawn when this returns false, as no scene is open. On success the frame has to
// be closed with EndDraw; the frame count runs from the last SetDisplay.
bool TPlatformData::BeginDraw(bool) {
  TPlatformDevice& d = *mDevice;
  if (!IsDeviceReady()) return false;
  const GfxResult r = d.device->BeginScene();
  // A lost surface is recorded before the general check, so the next IsDeviceReady already fails.
  if (r == DDERR_SURFACELOST) {
    d.lost = true;
    d.lossTime = int(GetEngineTime());
  }
  if (!Check(r)) return false;
  d.sceneOpen = true;
  ++d.frameCount;
  return true;
}

// Does nothing without a matching BeginDraw. With present false the scene is closed but not shown.
void TPlatformData::EndDraw(bool present) {
  TPlatformDevice& d = *mDevice;
  if (!d.sceneOpen || !d.device) return;
  // Cleared before EndScene, so the frame counts as closed even if that call fails.
  d.sceneOpen = false;
  Check(d.device->EndScene());
  if (!present || !d.display) return;
  const HRESULT r = d.display->Present();
  // A loss found while presenting costs this frame and makes the next BeginDraw return false;
  // other results go through Check.
  if (r == DDERR_SURFACELOST) {
    d.lost = true;
    d.lossTime = int(GetEngineTime());
  } else {
    Check(r);
  }
}

void TPlatformData::HandleOutOfVideoMemory() {
  LogMessage("OutOfVideoMemory triggered!");
  mDevice->reconfigure = true;
}
