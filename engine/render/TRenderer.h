// TRenderer: the single object all drawing of the game program passes
// through. It tracks the drawing state (frame open, render-to-texture pass
// open, 2D mode), refuses calls made in the wrong order with a log line, keeps
// the current texture and a stack of clip rectangles, measures the frame rate
// and forwards every operation to the display object (TPlatformData).
//
// Calling order: BeginDraw, then Begin2d ... End2d blocks with texture, blend,
// filter, viewport and clip changes and DrawVertices inside, then EndDraw. A
// render-to-texture pass (BeginRenderToTexture ... EndRenderToTexture) takes
// the place of BeginDraw / EndDraw and cannot be nested in a frame.
//
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "engine/core/TColor.h"
#include "engine/core/TRect.h"
#include "engine/core/TVertexArray.h"
#include "platform/gfx/GfxTypes.h"

class TPlatformData;
class TTextLayout;
class TTexture;
using D3DMATERIAL7 = gfx::GfxMaterial;

// Frame and 2D state, the current texture and the clip stack.
struct TRendererState {
  TRendererState();
  ~TRendererState();
  TRendererState(const TRendererState&) = delete;
  TRendererState& operator=(const TRendererState&) = delete;
  unsigned int ringIndex = 0;  // next slot of the frame-time ring, 0 to 14
  float fps = 0.0f;            // last computed frames per second
  int frameTimes[15] = {};     // engine time at the end of the last 15 frames
  bool showFps = false;
  std::unique_ptr<TTextLayout> fpsText;  // the overlay's text, made on first use
  std::shared_ptr<TTexture> texture;
  std::vector<TRect> clipStack;  // the last is in force
  bool in2d = false;
  bool frameOpen = false;           // a frame or a render-to-texture pass is being drawn
  bool renderTargetOpen = false;    // a render-to-texture pass is open
  unsigned int framesMeasured = 0;  // frames in the ring so far, up to 15
};

class TRenderer {
 public:
  // The single instance, made (with its display object) on first use.
  static TRenderer* Instance();
  // Deletes the instance: display object first, then the state.
  static void Destroy();

  bool BeginDraw(bool copyFront);
  void EndDraw(bool present);
  bool Begin2d();
  void End2d();
  bool IsIn2d() const { return mState->in2d; }
  bool IsDrawing() const { return mState->frameOpen || mState->renderTargetOpen; }

  void DrawVertices(int primitive, const TVertexArray& batch);
  void SetBlendMode(int mode);
  void SetFilterMode(int mode);
  void SetMaterial(const D3DMATERIAL7& material);
  // A plain-surface texture counts as none.
  void SetTexture(const std::shared_ptr<TTexture>& texture);
  const std::shared_ptr<TTexture>& GetTexture() const { return mState->texture; }
  bool RequiresSquareTextures() const;

  void SetViewport(const TRect& rect);
  void GetViewport(TRect& rect) const;
  void PushViewport(const TRect& rect);
  void PopViewport();

  void PushClipRect(const TRect& rect);
  // Never removes the bottom entry.
  void PopClipRect();
  // The rectangle in force, or (0, 0, 0, 0) when the stack is empty.
  TRect GetClipRect() const;

  // With a target the rectangle is in the texture's pixels; without one it is
  // in viewport coordinates.
  void FillRect(const TRect& rect, const TColor& colour, const std::shared_ptr<TTexture>& target);

  bool BeginRenderToTexture(const std::shared_ptr<TTexture>& target, int kind);
  void EndRenderToTexture();

  // Switches the frame-rate overlay; returns the previous setting.
  bool ToggleFps();
  float GetFps() const { return mState->fps; }
  const TRendererState& State() const { return *mState; }
  TPlatformData* GetPlatformData() const { return mPlatformData.get(); }

 private:
  TRenderer();
  ~TRenderer();
  void UpdateFps();
  void DrawFpsOverlay();

  std::unique_ptr<TRendererState> mState;
  std::unique_ptr<TPlatformData> mPlatformData;
};

// Ends 2D mode on every way out of a block whose Begin2d succeeded.
class TScoped2d {
 public:
  TScoped2d() = default;
  explicit TScoped2d(bool active) : mActive(active) {}
  ~TScoped2d() { End(); }
  TScoped2d(const TScoped2d&) = delete;
  TScoped2d& operator=(const TScoped2d&) = delete;
  void Set(bool active) { mActive = active; }
  void End();

 private:
  bool mActive = false;
};
