// Frames: when one is drawn (a pending redraw, the flip finished, the frame
// interval passed), the per-frame passes, and the drawing of the modal stack
// from the topmost full-size layer up, each window inside its clip rectangle.
#include "engine/render/TRenderer.h"
#include "ui/window/TModalWindow.h"
#include "ui/window/TWindowManager.h"

void TWindowManager::Frame() {
  if (mDrawingSuspended) return;
  mStackChanged = false;
  if (!mRedrawNeeded) return;
  const bool fullScreen = mHost.isFullScreen && mHost.isFullScreen();
  if (!fullScreen && mHost.isFlipDone && !mHost.isFlipDone()) return;
  const uint32_t interval = mHost.fastFrames && mHost.fastFrames() ? kFastFrameMs : kSlowFrameMs;
  const uint32_t now = mHost.time ? mHost.time() : 0;
  if (now < mLastFrame + interval) return;
  mLastFrame = now;

  if (!mModalStack.empty() && mModalStack.back()) {
    TWindowClearFlags clear(~uint32_t(TWindow::kFrameMark), true);
    clear.Visit(mModalStack.back());
  }
  TWindow* top = GetTopModal();
  if (!top) return;
  if (mHost.runEngineTasks) mHost.runEngineTasks(1);
  if (auto* modal = dynamic_cast<TModalWindow*>(GetTopModal())) modal->RunTasks(1);
  mRedrawNeeded = false;

  TRenderer* renderer = TRenderer::Instance();
  if (!renderer->BeginDraw(false)) return;
  DrawStack();
  renderer->EndDraw(true);
}

uint32_t TWindowManager::TimeToNextFrame() const {
  if (!mModalStack.empty()) {
    const auto* modal = dynamic_cast<const TModalWindow*>(mModalStack.front());
    if (modal && modal->HasIdleWork()) return 0;
  }
  if (mDrawingSuspended || !mRedrawNeeded) return kNoFrameDue;
  const uint32_t interval = mHost.fastFrames && mHost.fastFrames() ? kFastFrameMs : kSlowFrameMs;
  const uint32_t since = (mHost.time ? mHost.time() : 0) - mLastFrame;
  return since >= interval ? 0 : interval - since;
}

void TWindowManager::DrawStack() {
  if (mModalStack.empty()) return;
  if (mTopModalOnly) {
    if (TWindow* top = GetTopModal()) DrawWindow(top);
    return;
  }
  // From the top down, the first layer that covers the screen; the root otherwise.
  const TWindow* root = mModalStack.back();
  size_t from = mModalStack.size() - 1;
  for (size_t i = 0; i < mModalStack.size(); ++i) {
    const TWindow* w = mModalStack[i];
    if (w && root && w->HasFlag(TWindow::kFullSize) && w->GetWidth() == root->GetWidth() &&
        w->GetHeight() == root->GetHeight()) {
      from = i;
      break;
    }
  }
  // Bottom to top; a pop during drawing ends the pass (the stack is stale).
  std::vector<TWindow*> layers(mModalStack.begin(), mModalStack.begin() + static_cast<long>(from) + 1);
  for (auto it = layers.rbegin(); it != layers.rend(); ++it) {
    if (*it) DrawWindow(*it);
    if (mStackChanged) return;
  }
}

void TWindowManager::DrawWindow(TWindow* window) {
  if (!window->HasFlag(TWindow::kVisible)) return;
  TRenderer* renderer = TRenderer::Instance();
  const TRect screen = window->GetScreenRect();
  TRect clip;
  clip.Intersect(renderer->GetClipRect(), screen);
  if (clip.left >= clip.right || clip.top >= clip.bottom) return;
  renderer->PushViewport(screen);
  renderer->PushClipRect(clip);
  window->Draw();
  // Oldest first, so the newest child lies on top; modal layers draw as layers.
  // A copy: drawing code may change the child list.
  const std::vector<TWindow*> children(window->GetChildren().rbegin(), window->GetChildren().rend());
  for (TWindow* child : children)
    if (!child->HasFlag(TWindow::kModalLayer)) DrawWindow(child);
  window->PostDraw();
  renderer->PopViewport();
  renderer->PopClipRect();
}
