/*
 * Holds one lazily made renderer that records drawing state and hands the work to its display
 * object. Begin2d stores that object's answer in a flag, and DrawVertices and End2d do nothing but
 * log while the flag is off. Clip rectangles and the current texture are remembered here as well
 * as passed down, so they can be restored or queried. EndDraw also times the frame and can draw
 * the overlay through the same 2D path callers use, before the display object closes the frame.
 */
#include "engine/render/TRenderer.h"

#include "engine/core/EngineTime.h"
#include "engine/core/Log.h"
#include "engine/display/TPlatformData.h"
#include "engine/texture/TTexture.h"
#include "ui/text/TTextLayout.h"

namespace {
TRenderer* gRenderer = nullptr;
}

// Defined here and not in the header because the state owns a TTextLayout through unique_ptr, and
// deleting it needs the complete type.
TRendererState::TRendererState() = default;
TRendererState::~TRendererState() = default;

TRenderer* TRenderer::Instance() {
  if (!gRenderer) gRenderer = new TRenderer();
  return gRenderer;
}

// Harmless when no instance exists. A later Instance call builds a fresh renderer with default
// state.
void TRenderer::Destroy() {
  delete gRenderer;
  gRenderer = nullptr;
}

TRenderer::TRenderer()
    : mState(std::make_unique<TRendererState>()), mPlatformData(std::make_unique<TPlatformData>()) {}

TRenderer::~TRenderer() {
  mPlatformData.reset();
  mState.reset();
}

bool TRenderer::BeginDraw(bool copyFront) {
  mState->frameOpen = mPlatformData->BeginDraw(copyFront);
  return mState->frameOpen;
}

void TRenderer::EndDraw(bool present) {
  mState->frameOpen = false;
  // Timing and overlay come before the display object's EndDraw, so the overlay is part of the
  // frame being finished.
  UpdateFps();
  if (mState->showFps) DrawFpsOverlay();
  mPlatformData->EndDraw(present);
}

// The rate over the ring of the last 15 frame ends: 14 intervals once the ring
// is full, fewer before; a zero span gives no new figure.
void TRenderer::UpdateFps() {
  TRendererState& s = *mState;
  const uint32_t now = GetEngineTime();
  s.frameTimes[s.ringIndex] = int(now);
  s.ringIndex = (s.ringIndex + 1) % 15;
  if (s.framesMeasured < 15) ++s.framesMeasured;
  // The rate is refreshed only when the index wraps to 0, once every 15 frames; slot 0 then holds
  // the oldest time. For example, 14 intervals spanning 280 ms give 14 * 1000 / 280 = 50.
  if (s.ringIndex != 0) return;
  // The oldest entry of a full ring is the one just after the newest.
  const uint32_t oldest = uint32_t(s.frameTimes[s.ringIndex]);
  // Unsigned subtraction keeps the span right even if the 32-bit clock wraps between the two
  // times.
  const uint32_t span = now - oldest;
  const unsigned intervals = s.framesMeasured - 1;
  if (span != 0 && intervals > 0) s.fps = float(intervals) * 1000.0f / float(span);
}

// The version and the frame rate in red over a black box at the top left.
void TRenderer::DrawFpsOverlay() {
  TRendererState& s = *mState;
  if (!s.fpsText) {
    const TColor red(1, 0, 0, 1);
    s.fpsText.reset(CreateTextLayout(TString(), 512, 512, 0, "", 16, &red));
  }
  s.fpsText->SetText(
      TString::Format("Tarnwick Version %d.%d.%d.%d<br>FPS<tab pos='200'>%f<br>", 4, 0, 8, 5, double(s.fps)));
  // If the caller's 2D block is still open, Begin2d returns false and the scope stays inactive, so
  // it doesn't end that block.
  TScoped2d scope(Begin2d());
  FillRect(TRect(0, 0, 300, 40), TColor(0, 0, 0, 1), nullptr);
  s.fpsText->Draw(TRect(0, 0, 512, 512), 1.0f, 0, 1.0f, nullptr);
}

bool TRenderer::Begin2d() {
  if (mState->in2d) {
    LogMessage("Begin2d called when already in Begin2d state");
    return false;
  }
  mState->in2d = mPlatformData->Begin2d();
  return mState->in2d;
}

void TRenderer::End2d() {
  if (!mState->in2d) {
    LogMessage("End2d called when not in Begin2d state");
    return;
  }
  mPlatformData->End2d();
  mState->in2d = false;
}

void TRenderer::DrawVertices(int primitive, const TVertexArray& batch) {
  if (!mState->in2d) {
    LogMessage("DrawVertices called when not in Begin2d or Begin3d state");
    return;
  }
  mPlatformData->DrawVertices(primitive, batch);
}

void TRenderer::SetBlendMode(int mode) {
  mPlatformData->SetBlendMode(mode);
}
void TRenderer::SetFilterMode(int mode) {
  mPlatformData->SetFilterMode(mode);
}
void TRenderer::SetMaterial(const D3DMATERIAL7& material) {
  mPlatformData->SetMaterial(material);
}

void TRenderer::SetTexture(const std::shared_ptr<TTexture>& texture) {
  // The stored pointer shares ownership, keeping the texture alive until another SetTexture
  // replaces it.
  mState->texture = texture && texture->IsPlainSurface() ? nullptr : texture;
  mPlatformData->SetTexture(mState->texture);
}

bool TRenderer::RequiresSquareTextures() const {
  return mPlatformData->RequiresSquareTextures();
}

void TRenderer::SetViewport(const TRect& r) {
  mPlatformData->SetViewport(r.left, r.top, r.right, r.bottom);
}
void TRenderer::GetViewport(TRect& r) const {
  mPlatformData->GetViewport(&r.left, &r.top, &r.right, &r.bottom);
}
void TRenderer::PushViewport(const TRect& r) {
  mPlatformData->PushViewport(r.left, r.top, r.right, r.bottom);
}
void TRenderer::PopViewport() {
  mPlatformData->PopViewport();
}

// The new rectangle replaces the one in force and isn't intersected with it; a caller wanting
// nested clipping must intersect first.
void TRenderer::PushClipRect(const TRect& rect) {
  mState->clipStack.push_back(rect);
  mPlatformData->SetClipRect(rect);
}

void TRenderer::PopClipRect() {
  if (mState->clipStack.size() < 2) return;
  mState->clipStack.pop_back();
  mPlatformData->SetClipRect(mState->clipStack.back());
}

TRect TRenderer::GetClipRect() const {
  return mState->clipStack.empty() ? TRect(0, 0, 0, 0) : mState->clipStack.back();
}

void TRenderer::FillRect(const TRect& rect, const TColor& colour, const std::shared_ptr<TTexture>& target) {
  TRect r = rect;
  if (!target) {
    TRect vp;
    GetViewport(vp);
    // With the viewport at (100, 50, 300, 250), a fill of (0, 0, 300, 40) moves to (100, 50, 400,
    // 90) and is cut to (100, 50, 300, 90).
    r = TRect(rect.left + vp.left, rect.top + vp.top, rect.right + vp.left, rect.bottom + vp.top);
    r.Intersect(r, vp);
  }
  mPlatformData->FillRect(r, colour, target);
}

bool TRenderer::BeginRenderToTexture(const std::shared_ptr<TTexture>& target, int kind) {
  if (!target || target->IsPlainSurface() || mState->frameOpen || mState->renderTargetOpen) return false;
  mState->renderTargetOpen = mPlatformData->BeginRenderToTexture(target, kind);
  // Marking the frame open too makes a second pass fail the check above; if the display object
  // refuses, both flags stay false.
  mState->frameOpen = mState->renderTargetOpen;
  return mState->renderTargetOpen;
}

void TRenderer::EndRenderToTexture() {
  mPlatformData->EndRenderToTexture();
  mState->renderTargetOpen = false;
  mState->frameOpen = false;
}

bool TRenderer::ToggleFps() {
  const bool previous = mState->showFps;
  mState->showFps = !previous;
  return previous;
}

void TScoped2d::End() {
  if (mActive) TRenderer::Instance()->End2d();
  // Clearing the flag lets a block call End early without the destructor ending 2D mode again.
  mActive = false;
}
