// The display object's life, its display set-up with the fallback chain
// between a window and full screen, and the cursor forwarders.
#include <cmath>

#include "engine/asset/TAssetManager.h"
#include "engine/core/EngineTime.h"
#include "engine/core/Log.h"
#include "engine/display/DisplayMessages.h"
#include "engine/display/TDXContext.h"
#include "engine/display/TDisplayHost.h"
#include "engine/display/TPlatformData.h"
#include "engine/platform/CommandLineOptions.h"
#include "engine/render/OutOfVideoMemory.h"
#include "engine/texture/TDxTextureData.h"
#include "platform/window/Window.h"

using namespace gfx;

namespace {

// Set by the constructor; the destructor clears it only if it still points to the object being
// destroyed.
TPlatformData* gPlatformData = nullptr;
// The built-in arrow is chosen once per run, by the first display without a cursor.
bool gDefaultCursorChosen = false;

// Rounds to the nearest whole pixel: 801 at a scale of 1.5 is 1201.5 and gives 1202. Only the test
// for fitting the desktop uses it.
int Scale(int v) {
  return int(std::lround(double(v) * DisplayHost().mouseScale()));
}

constexpr uint32_t kChildStyle = win::WS_CHILD | win::WS_VISIBLE;

// Keeps the program window inside the host page's window, or takes it out of
// it for full screen.
void PlaceInParent(uintptr_t window, uintptr_t parent, bool fullScreen) {
  // Full screen detaches the window by giving it parent 0. In windowed mode without a parent there
  // is nothing to attach to, so the call is skipped.
  if (fullScreen || parent) win::SetParent(window, fullScreen ? 0 : parent);
  win::SetWindowLong(window, win::GWL_EXSTYLE, fullScreen ? win::WS_EX_TOPMOST : 0);
  win::SetWindowLong(window, win::GWL_STYLE, fullScreen ? win::WS_POPUP : kChildStyle);
  int w = 0, h = 0;
  // Back in the page, the window is stretched over the parent's client area from its top left
  // corner.
  if (!fullScreen && parent && win::GetClientSize(parent, &w, &h))
    win::SetWindowPos(window, 0, 0, 0, w, h, win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

// A window left at the desktop's origin goes to the middle of its monitor.
void CentreIfAtOrigin(uintptr_t window) {
  win::Rect r, monitor;
  // Any other position is taken as chosen and left alone.
  if (!win::GetWindowRect(window, &r) || r.left != 0 || r.top != 0) return;
  if (!win::GetMonitorArea(r, &monitor, nullptr)) return;
  // An 800 wide window on a 1920 wide monitor starting at 0 gets left = (1920 - 800) / 2 = 560.
  const int left = monitor.left + (monitor.Width() - r.Width()) / 2;
  const int top = monitor.top + (monitor.Height() - r.Height()) / 2;
  win::SetWindowPos(window, 0, left, top, 0, 0, win::SWP_NOSIZE | win::SWP_NOZORDER | win::SWP_NOACTIVATE);
}

}  // namespace

TPlatformData::TPlatformData() : mDevice(std::make_unique<TPlatformDevice>()) {
  mDevice->context = std::make_unique<TDXContext>();
  gPlatformData = this;
  TTextureHost::SetCurrent(this);
  // The handler looks up the current instance when it is called instead of capturing this one, so
  // it does nothing once no display object exists.
  SetOutOfVideoMemoryHandler([] {
    if (TPlatformData* pd = TPlatformData::Instance()) pd->HandleOutOfVideoMemory();
  });
  // With a host that sets the mode, the saved low-memory setting is not read, because SetDisplay
  // would end the process on finding it.
  if (!DisplayHost().hasArg(cmdline::kHostFullScreen)) ReadDisplaySettings();
}

TPlatformData::~TPlatformData() {
  // The device, surfaces and DirectDraw object were taken from the context, so these references
  // are dropped before the context itself.
  mDevice->device.reset();
  mDevice->renderTarget.reset();
  mDevice->screenSurface.reset();
  mDevice->mDirectDraw.reset();
  mDevice->context.reset();
  // Both registrations are withdrawn only if they still name this object; a display object created
  // later keeps its own.
  if (TTextureHost::Get() == this) TTextureHost::SetCurrent(nullptr);
  if (gPlatformData == this) {
    gPlatformData = nullptr;
    SetOutOfVideoMemoryHandler({});
  }
}

TPlatformData* TPlatformData::Instance() {
  return gPlatformData;
}

void TPlatformData::GetDisplayMode(int* width, int* height, bool* fullScreen) const {
  if (width) *width = mDevice->targetRect.right;
  if (height) *height = mDevice->targetRect.bottom;
  if (fullScreen) *fullScreen = mDevice->fullScreen;
}

bool TPlatformData::DoesNotFitDesktop(int width, int height) const {
  const TDXContext& c = *mDevice->context;
  // The comparison is strict: a window of 1024x768 does not fit a desktop of 1024x768.
  return !(width < c.DesktopWidth() && height < c.DesktopHeight());
}

void TPlatformData::OnDisplayChange() {
  mDevice->context->ReadDesktopCaps();
}

void TPlatformData::StampLoss() {
  mDevice->lost = true;
  mDevice->lossTime = int(GetEngineTime());
}

// Ends the process for a display the program cannot run on; returns false
// for the callers that go on when the exit is only recorded (tests).
bool TPlatformData::EndProcess() {
  DisplayHost().exitProcess(-1);
  return false;
}

bool TPlatformData::SetFullScreen(bool fullScreen) {
  TPlatformDevice& d = *mDevice;
  const TDXContext& c = *d.context;
  // These are conditions under which a window is not possible, so the request is refused before
  // anything changes, with no message box.
  if (!fullScreen && (c.DesktopColours() != -1 || d.targetRect.right >= c.DesktopWidth() ||
                      d.targetRect.bottom >= c.DesktopHeight() || c.LowVideoMemory() || d.lowMemoryVideo))
    return false;
  // Without force, SetDisplay does nothing for an inactive program. The true returned below says
  // that the switch was attempted, not that a device is ready.
  SetDisplay(d.targetRect.right, d.targetRect.bottom, fullScreen, false, false, false);
  return true;
}

// Works in stages: settle the mode, release assets and device, create the new display, then
// continue in OnDisplayCreated or FallBack. With force it goes ahead although the program is
// inactive or the mode unchanged; quiet holds back boxes in FallBack, not those shown here. The
// result is true only when a device is ready at the end.
bool TPlatformData::SetDisplay(int width, int height, bool fullScreen, bool force, bool quiet, bool child) {
  TPlatformDevice& d = *mDevice;
  TDXContext& ctx = *d.context;
  TDisplayHost& host = DisplayHost();
  const bool hostSetsMode = host.hasArg(cmdline::kHostFullScreen);
  if (host.isHalvoEdition()) {
    fullScreen = false;
    quiet = true;
  }
  if (d.lowMemoryVideo) {
    // The remedy for low memory is a full-screen mode of the program's own, which is ruled out
    // when the host sets the mode.
    if (hostSetsMode) {
      ShowDisplayMessage(TDisplayMessage::kOutOfMemoryHosted);
      return EndProcess();
    }
    LogMessage("SetDisplay Forcing Fullscreen (MEMORY)");
    fullScreen = true;
  }
  // Up to here only local values have changed, so an unforced call from an inactive program leaves
  // the display as it was.
  if (!host.isActive() && !force) return false;

  const bool embedded = host.isEmbedded();
  const uintptr_t parent = host.parentWindow();
  if (embedded && !host.hasArg(cmdline::kTestMode)) {
    if (parent && !win::IsWindow(parent)) {
      LogMessage("Error: mExternalWindowParent is lost, exiting!");
      return EndProcess();
    }
    if (d.window) PlaceInParent(d.window, parent, fullScreen);
    if (!fullScreen) child = true;
    ctx.SetOwnerWindow(d.window);
  } else if (!parent) {
    ctx.SetOwnerWindow(0);
  }
  // Set by FallBack once it has given up; later calls end the process instead of trying again.
  if (d.fatal) return EndProcess();
  // A new display has to open its own 3 frames before Restore will trust its surfaces.
  d.frameCount = 0;

  // A colour count other than -1 is treated as a palettised desktop. With a parent window the
  // program does not force itself to full screen but ends, here and in the two checks below.
  if (!fullScreen && ctx.DesktopColours() != -1) {
    if (parent) {
      ShowDisplayMessage(TDisplayMessage::kPalettisedHosted);
      return EndProcess();
    }
    LogMessage("SetDisplay Forcing Fullscreen (PALLETTED)");
    fullScreen = true;
  }
  // Compares the mode after the forced changes above, so asking for a window that would become the
  // current full-screen mode rebuilds nothing.
  if (fullScreen == d.fullScreen && width == d.targetRect.right && height == d.targetRect.bottom && !force)
    return IsDeviceReady();
  // Uses the scaled size: 800x600 at a scale of 1.5 needs 1200x900 and does not fit a desktop of
  // 1280x800.
  if (!fullScreen && !hostSetsMode && DoesNotFitDesktop(Scale(width), Scale(height))) {
    if (parent) {
      ShowDisplayMessage(TDisplayMessage::kTooSmallHosted);
      return EndProcess();
    }
    LogMessage("SetDisplay Forcing Fullscreen (SMALL)");
    fullScreen = true;
  }
  if (!fullScreen && ctx.LowVideoMemory()) {
    if (parent) {
      ShowDisplayMessage(TDisplayMessage::kNoWindowMemoryHosted);
      return EndProcess();
    }
    LogMessage("SetDisplay Forcing Fullscreen (MEMORY)");
    fullScreen = true;
  }

  // Assets have to let go while the old device still exists. A successful creation brings them
  // back through RestoreAssets.
  if (TAssetManager* assets = TAssetManager::Get()) assets->ReleaseAll();
  host.raiseDisplayChange();
  if (!parent && d.window) {
    // A window the window system will not spread over the screen would show
    // the picture cut off: the game stays in its window instead.
    if (fullScreen && !embedded && !win::SetFullScreen(d.window, true)) {
      LogMessage("SetDisplay: the window cannot cover the screen, staying in a window");
      fullScreen = false;
    }
    win::SetWindowLong(d.window, win::GWL_EXSTYLE, win::WS_EX_APPWINDOW | (fullScreen ? win::WS_EX_TOPMOST : 0));
    win::SetWindowLong(d.window, win::GWL_STYLE, fullScreen ? win::WS_POPUP : win::kFramedWindowStyle);
    if (!embedded && !fullScreen) win::SetFullScreen(d.window, false);
  }

  d.fullScreen = fullScreen;
  // The viewport and clipping start again at the full size, and the saved viewports are dropped
  // because they belong to the old size.
  d.viewport = d.targetRect = d.savedScreenRect = d.clipRect = TRect(0, 0, width, height);
  d.viewportStack.clear();
  // These are references obtained from the context in OnDisplayCreated, so they go before
  // ReleaseDevice is called on it.
  d.mDirectDraw.reset();
  d.device.reset();
  d.renderTarget.reset();
  d.screenSurface.reset();
  d.sceneOpen = false;
  // Cleared before creation, because IsDeviceReady at the end would otherwise report the old loss.
  d.lost = false;
  d.embedded = embedded;
  d.mouseScale = host.mouseScale();
  ctx.ReleaseDevice();

  if (d.reconfigure) {
    ShowDisplayMessage(TDisplayMessage::kReconfiguring, d.window);
    // Left set, this would send every later Restore to a full SetDisplay and show the box again.
    d.reconfigure = false;
  }
  // At 800x600 one surface takes 960,000 bytes with 16 bits per pixel instead of 1,920,000 with
  // 32.
  const int depth = d.lowMemoryVideo ? 16 : 32;
  if (!ctx.Create(d.window, fullScreen, width, height, depth, child ? CDisplay::kChildWindow : 0))
    return FallBack(width, height, fullScreen, quiet);
  OnDisplayCreated(fullScreen, child);
  return IsDeviceReady();
}

// A display exists: take the device, set its defaults, bring the assets back.
void TPlatformData::OnDisplayCreated(bool fullScreen, bool child) {
  TPlatformDevice& d = *mDevice;
  TDXContext& ctx = *d.context;
  TDisplayHost& host = DisplayHost();
  // A success ends the fallback chain, so a later failure gets its own try at the other mode.
  d.fallbackTried = false;
  if (d.window) {
    // A child window is placed by PlaceInParent and sits at its parent's origin, where centring on
    // the monitor would move it away.
    if (!child) CentreIfAtOrigin(d.window);
    win::ShowWindow(d.window, true);
    if (fullScreen) win::SetForegroundWindow(d.window);
  }
  d.mDirectDraw = ctx.DirectDraw();
  d.device = ctx.Device();
  const GfxDeviceCaps& caps = d.device->Caps();
  d.separateTextureMemories = caps.separateTextureMemories;
  d.noSpecularGouraud = !caps.specularGouraud;
  // A maximum ratio of 0 counts as no limit. A device limited to 8 is treated as accepting square
  // textures only, one limited to 64 is not.
  d.squareTexturesOnly =
      caps.squareTexturesOnly || (caps.maxTextureAspectRatio != 0 && caps.maxTextureAspectRatio < 64);
  d.renderTarget = d.screenSurface = d.device->RenderTarget();
  // Needs d.device and the render target set above, and comes before the assets so that they are
  // restored on a configured device.
  ApplyDeviceDefaults();
  // A new display may offer other texture formats: choose again on the next surface.
  TDxTextureData::ClearFormatCache();
  const TAssetManager* assets = TAssetManager::Get();
  if (assets && assets->EntryCount() > 0 && !host.drawingSuspended()) ctx.Present();
  if (!IsDeviceReady()) return;
  if (!gDefaultCursorChosen && !ctx.HasCursorImage()) {
    // Set before the host is called, so the choice is made once even if the call leads back to a
    // new display.
    gDefaultCursorChosen = true;
    host.selectDefaultCursor();
  }
  RestoreAssets();
  host.requestRedraw();
}

// The context could not create the display: decide between giving up,
// waiting for a better moment, and trying the other mode once.
bool TPlatformData::FallBack(int width, int height, bool fullScreen, bool quiet) {
  TPlatformDevice& d = *mDevice;
  TDXContext& ctx = *d.context;
  TDisplayHost& host = DisplayHost();
  if (ctx.TooFewColours()) {
    if (!quiet) ShowDisplayMessage(TDisplayMessage::kTooFewColours);
    // Recorded before the exit, so that a process which goes on is stopped at the next SetDisplay.
    d.fatal = true;
    return EndProcess();
  }
  // With a parent window the other mode is not tried. The loss is only recorded, and a later
  // attempt may succeed.
  if (host.parentWindow()) {
    StampLoss();
    return false;
  }
  const bool active = host.isActive(), foreground = host.isForeground();
  // A failure in the background may be temporary, so it waits for a later attempt. Once a fallback
  // is under way this test is skipped, so that the chain reaches its end.
  if (!d.fallbackTried && !(active && foreground)) {
    LogMessage("SetDisplay marking DirectX Broken: %s, %s", active ? "ACTIVE" : "INACTIVE",
               foreground ? "FOREGROUND" : "BACKGROUND");
    StampLoss();
    return false;
  }
  const bool palettised = ctx.DesktopColours() != -1;
  const bool tooSmall = DoesNotFitDesktop(width, height);
  if (!fullScreen && (palettised || tooSmall || ctx.LowVideoMemory())) {
    if (!quiet)
      ShowDisplayMessage(palettised ? TDisplayMessage::kPalettisedSwitch
                         : tooSmall ? TDisplayMessage::kTooSmallSwitch
                                    : TDisplayMessage::kNoWindowMemorySwitch);
    // Set before SetDisplay is entered again. If full screen fails too, that inner call lands in
    // the branch below and ends the chain instead of switching back and forth.
    d.fallbackTried = true;
    return SetDisplay(width, height, true, true, false, false);
  }
  if (d.fallbackTried) {
    LogMessage("ERROR FALLBACK FAILED");
    ShowDisplayMessage(TDisplayMessage::kFallbackFailed, d.window);
    // Asks the message loop to finish rather than ending the process at once; the fatal mark
    // covers further SetDisplay calls until then.
    win::PostQuitMessage(0);
    d.fatal = true;
    return false;
  }
  d.fallbackTried = true;
  if (fullScreen) {
    // The window is tried first and the box follows, so the user reads it after the attempt,
    // whether or not that succeeded.
    const bool ok = SetDisplay(width, height, false, true, false, false);
    if (!quiet) ShowDisplayMessage(TDisplayMessage::kFullScreenFailed);
    return ok;
  }
  if (!quiet) ShowDisplayMessage(TDisplayMessage::kWindowFailed);
  // No force is needed: d.fullScreen is false after the failed window, so the changed mode passes
  // the comparison in SetDisplay.
  return SetDisplay(width, height, true, false, false, false);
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
  // Although vertex colours are enabled above, lighting takes all four colours from the material
  // set at the end.
  dev.SetRenderState(D3DRENDERSTATE_DIFFUSEMATERIALSOURCE, D3DMCS_MATERIAL);
  dev.SetRenderState(D3DRENDERSTATE_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
  dev.SetRenderState(D3DRENDERSTATE_SPECULARMATERIALSOURCE, D3DMCS_MATERIAL);
  dev.SetRenderState(D3DRENDERSTATE_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL);
  // Ordinary transparency: a pixel with alpha 0.25 contributes a quarter of its colour and keeps
  // three quarters of what is behind it.
  dev.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  dev.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  dev.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
  dev.SetRenderState(D3DRENDERSTATE_WRAP0, 0);
  dev.SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
  dev.SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFG_LINEAR);
  dev.SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_LINEAR);
  dev.SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  dev.SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
  // Texture and current colour are multiplied, so a white texture leaves the lit colour unchanged;
  // alpha is handled likewise.
  dev.SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  dev.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
  dev.SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
  dev.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  dev.SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 1);
  // With the greater-or-equal test, a reference of 1 drops just the pixels whose alpha is 0, which
  // then write neither colour nor depth.
  dev.SetRenderState(D3DRENDERSTATE_ALPHAREF, 1);
  dev.SetRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL);
  dev.SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_GOURAUD);
  ApplyViewport();
  SetWorldTransform(TMat4());
  SetViewTransform(TMat4());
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

// ---- cursor forwarders

intptr_t TPlatformData::UpdateMouse(int x, int y) {
  const TCursorPoint p = mDevice->context->UpdateMouse(x, y, false);
  // The context's pair -1, -1 is passed on as the plain value -1; other positions are packed into
  // one value.
  if (p.x == -1 && p.y == -1) return -1;
  return win::MakeLParam(p.x, p.y);
}

void TPlatformData::OnWindowMoved() {
  mDevice->context->OnWindowMoved();
}

void TPlatformData::GetMousePos(int* x, int* y) {
  const TCursorPoint p = mDevice->context->GetMousePos();
  if (x) *x = p.x;
  if (y) *y = p.y;
}

void TPlatformData::HideMouse() {
  mDevice->context->HideMouse();
}

void TPlatformData::ResetMouseCursor() {
  mDevice->context->ResetMouse();
}

void TPlatformData::GetWindowOrigin(int* x, int* y) {
  mDevice->context->GetWindowOrigin(x, y);
}

bool TPlatformData::SetCursorImage(const std::shared_ptr<TTexture>& texture, int hotX, int hotY) {
  return mDevice->context->SetCursorImage(texture, hotX, hotY);
}

void TPlatformData::FlipToGDISurface() {
  // There is no DirectDraw object before the first display, or after a failed creation.
  if (mDevice->mDirectDraw) mDevice->mDirectDraw->FlipToGDISurface();
}

bool TPlatformData::ShouldHideSystemCursor() {
  // With a cursor texture the system cursor is hidden whatever the host says; without one it is
  // hidden only if the host shows no cursor. The call does the hiding itself and returns whether
  // it did.
  if (!mDevice->context->GetCursorTexture() && DisplayHost().cursorShown()) return false;
  win::ShowSystemCursor(false);
  return true;
}
