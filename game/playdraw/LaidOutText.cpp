/*
 * Passes a text draw on to its layout, first handing the same values to one process-wide callback
 * when one is installed.
 */
#include "game/playdraw/LaidOutText.h"

#include "engine/render/TRenderer.h"
#include "ui/text/TTextLayout.h"

namespace {
std::function<void(const LaidOutTextDraw&)>& Watcher() {
  static std::function<void(const LaidOutTextDraw&)> watcher;
  return watcher;
}
}  // namespace

void DrawLaidOutText(const TTextLayout& layout, const TRect& rect, float scale, int spacing, float alpha,
                     const std::shared_ptr<TTexture>& target) {
  if (const auto& watcher = Watcher()) {
    LaidOutTextDraw draw;
    // Points at the caller's own layout, so a watcher that keeps the draw must not rely on it
    // afterwards.
    draw.layout = &layout;
    draw.rect = rect;
    draw.scale = scale;
    draw.spacing = spacing;
    draw.toTexture = target != nullptr;
    // Without a renderer the viewport keeps its default value.
    if (TRenderer* renderer = TRenderer::Instance()) renderer->GetViewport(draw.viewport);
    watcher(draw);
  }
  layout.Draw(rect, scale, spacing, alpha, target);
}

void WatchLaidOutTexts(std::function<void(const LaidOutTextDraw&)> watcher) {
  Watcher() = std::move(watcher);
}
