// TPlatformData: the engine's one display object. It owns the Direct3D state
// of the program (TPlatformDevice), sets up the display, opens and closes
// frames, and carries the drawing operations the render-state front
// (TRenderer) forwards to: viewports and clipping, transforms and render
// states, blend and filter modes, the current texture, vertex batches with the
// lazy 2D projection, 2D mode, render to texture, rectangle fills and the
// texel-offset probe.
//
// Main thread only, except UpdateMouse, which the mouse-cursor thread calls
// too (the drawing context serialises the cursor). Every drawing call does
// nothing while there is no device.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/TColor.h"
#include "engine/core/TMat.h"
#include "engine/core/TRect.h"
#include "engine/core/TVertexArray.h"
#include "engine/texture/TTextureHost.h"
#include "platform/gfx/GfxDevice.h"
#include "platform/gfx/GfxDirectDraw.h"

class TDXContext;
class TTexture;

using D3DMATERIAL7 = gfx::GfxMaterial;

// The Direct3D state of the program.
struct TPlatformDevice {
  std::shared_ptr<gfx::GfxDirectDraw> mDirectDraw;  // null while no display is set up
  std::shared_ptr<gfx::GfxDevice> device;           // null while no display is set up
  std::unique_ptr<TDXContext> context;              // display, device and software cursor
  std::shared_ptr<gfx::GfxSurface> renderTarget;    // the device's current render target
  std::vector<TRect> viewportStack;
  TRect viewport;                                  // current viewport in display pixels
  TRect targetRect;                                // (0, 0, width, height) of the display mode
  TRect clipRect;                                  // the Direct3D viewport is the viewport clipped by it
  TRect savedScreenRect;                           // the viewport at the start of a render-to-texture pass
  std::shared_ptr<gfx::GfxSurface> screenSurface;  // the back buffer as first obtained
  bool fullScreen = false;
  bool lost = false;
  bool reconfigure = false;
  int targetKind = 0;
  std::shared_ptr<TTexture> targetTexture;
  bool fallbackTried = false;
  bool fatal = false;
  bool separateTextureMemories = false;
  bool noSpecularGouraud = false;
  bool squareTexturesOnly = false;
  int frameCount = 0;
  int lossTime = 0;
  bool lowMemoryVideo = false;
  bool sceneOpen = false;
  bool projectionDirty = true;
  TMat4 projection;
  float nearPlane = 0.1f, farPlane = 1000.0f;
  bool probeDone = false;
  float texelOffset = -0.5f;
  // Inside a parent window display pixels are scaled by the platform's mouse scale.
  bool embedded = false;
  float mouseScale = 1.0f;
  uintptr_t window = 0;  // the program window the display belongs to
};

class TPlatformData : public TTextureHost {
 public:
  TPlatformData();
  ~TPlatformData() override;
  TPlatformData(const TPlatformData&) = delete;
  TPlatformData& operator=(const TPlatformData&) = delete;

  // The single instance (set by the constructor, cleared by the destructor).
  static TPlatformData* Instance();

  // ---- display set-up (DisplaySetup.cpp)
  void SetWindow(uintptr_t window) { mDevice->window = window; }
  // Sets up the display, falling back between a window and full screen and
  // telling the user why. force: act even when nothing changed or while the
  // program is inactive; quiet: no informational boxes; child: the program
  // window is a child of the host page's window. True when a display exists.
  bool SetDisplay(int width, int height, bool fullScreen, bool force, bool quiet, bool child);
  // Switching to a window is refused (false) on a palettised desktop, when
  // the display is not smaller than the desktop, or without video memory.
  bool SetFullScreen(bool fullScreen);
  bool IsFullScreen() const { return mDevice->fullScreen; }
  void GetDisplayMode(int* width, int* height, bool* fullScreen) const;
  bool DoesNotFitDesktop(int width, int height) const;
  // The desktop's size or colours changed (WM_DISPLAYCHANGE).
  void OnDisplayChange();
  TDXContext& Context() { return *mDevice->context; }

  // ---- frames and device loss (DisplayRestore.cpp)
  bool BeginDraw(bool copyFront);
  void EndDraw(bool present);
  // Shows in the window what the cursor thread drew on the screen since the
  // last present (the window system is driven from the main thread only).
  void ShowPendingFrame();
  // The window lost its picture: the last one is shown again from the next
  // ShowPendingFrame (a frame equal to the one shown is not presented).
  void RepaintWindow();
  // False (and the device marked lost) while the device is lost or missing.
  bool IsDeviceReady();
  // Device-loss recovery: assets released, the surfaces restored or a new
  // display set up, assets restored, the engine tasks run, a redraw asked for.
  void Restore();
  void RestoreAssets();
  // Switches this and every later run to 16-bit full screen.
  void HandleOutOfVideoMemory();
  void ResetFrameCount() { mDevice->frameCount = 0; }
  // Reads `common:display.xml` (done by the constructor unless "-xk=" is given).
  void ReadDisplaySettings();

  // ---- the cursor (forwarded to the drawing context)
  // The cursor position in game pixels packed as a message lParam (x low,
  // y high), or -1 when unknown; (-1, -1) reads the system cursor.
  intptr_t UpdateMouse(int x, int y);
  void OnWindowMoved();
  void GetMousePos(int* x, int* y);
  void HideMouse();
  void ResetMouseCursor();
  void GetWindowOrigin(int* x, int* y);
  bool SetCursorImage(const std::shared_ptr<TTexture>& texture, int hotX, int hotY);
  void FlipToGDISurface();
  // True (and the system cursor hidden) while the game draws its own or the
  // engine shows no cursor at all.
  bool ShouldHideSystemCursor();

  bool RequiresSquareTextures() const override { return mDevice->squareTexturesOnly; }
  // Takes the device as lost unless it was marked lost in the last 250 ms.
  void MarkLostThrottled() override;

  // ---- what textures need of the display (TTextureHost)
  gfx::GfxDirectDraw* GetDirectDraw() override { return mDevice->mDirectDraw.get(); }
  bool HasDevice() override { return mDevice->device != nullptr; }
  gfx::GfxDeviceCaps GetDeviceCaps() override;
  int GetScreenDepth() override;
  gfx::GfxPixelFormat GetBackBufferFormat() override;
  std::shared_ptr<gfx::GfxSurface> GetScreenSurface() override { return mDevice->screenSurface; }
  bool IsEmbedded() override { return mDevice->embedded; }
  float GetMouseScale() override { return mDevice->mouseScale; }
  void OnOutOfVideoMemory() override;

  // ---- viewports and clipping (each marks the 2D projection dirty)
  void SetViewport(int x0, int y0, int x1, int y1);
  void GetViewport(int* x0, int* y0, int* x1, int* y1) const;
  void PushViewport(int x0, int y0, int x1, int y1);
  void PopViewport();
  void SetClipRect(const TRect& rect);

  // ---- transforms and states
  void SetWorldTransform(const TMat4& m);
  void SetViewTransform(const TMat4& m);
  void SetProjection(const TMat4& m);
  void SetPerspective(float nearPlane, float farPlane, float fovY, float aspect);
  void SetCullMode(int mode);
  void SetShadeMode(int mode);
  void SetAmbient(const TColor& colour);
  void SetMaterial(const D3DMATERIAL7& material);
  void SetZEnable(bool on);
  void SetZWrite(bool on);
  void SetTextureAddress(int u, int v);
  void SetFilterMode(int mode);
  void SetBlendMode(int mode);
  void SetTexture(const std::shared_ptr<TTexture>& texture);

  // ---- vertex batches
  uint32_t SetVertexKind(int kind);
  void DrawVertices(int primitive, const TVertexArray& batch);
  // Coverage runs drawn as the level lines of screen vertices they stand for
  // (see gfx::GfxDevice::DrawCoverage), in 2D mode as DrawVertices draws.
  // False when the device cannot draw them so; the caller then draws the
  // lines themselves. Inline: text calls it for every glyph.
  bool DrawCoverage(const gfx::CoverageShape& shape, int penX, int penY, gfx::CoveragePaint& paint) {
    if (!mDevice->device) return false;
    if (mViewportEmpty) return true;  // as a batch, nothing is drawn
    return gfx::Succeeded(mDevice->device->DrawCoverage(shape, penX, penY, paint));
  }

  // ---- 2D mode (TRenderer::Begin2d / End2d)
  bool Begin2d();
  void End2d();

  // ---- render to texture, fills, the texel-offset probe
  bool BeginRenderToTexture(const std::shared_ptr<TTexture>& target, int kind);
  void EndRenderToTexture();
  void FillRect(const TRect& rect, const TColor& colour, const std::shared_ptr<TTexture>& target);
  void ProbeTexelOffset();

  // ---- access for the texture code and tests
  TPlatformDevice& Device() { return *mDevice; }
  const TPlatformDevice& Device() const { return *mDevice; }
  float GetTexelOffset() const { return mDevice->texelOffset; }

 private:
  void OnDisplayCreated(bool fullScreen, bool child);
  bool FallBack(int width, int height, bool fullScreen, bool quiet);
  bool EndProcess();
  void StampLoss();
  void ApplyViewport();
  TRect ClippedViewport() const;
  void ApplyDeviceDefaults();
  void Rebuild2dProjection();
  bool Check(gfx::GfxResult result);

  std::unique_ptr<TPlatformDevice> mDevice;
  gfx::GfxResult mLastViewportResult = gfx::S_OK;
  bool mViewportEmpty = false;  // the clipped viewport has no pixels: nothing is drawn
};
