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
    draw.layout = &layout;
    draw.rect = rect;
    draw.scale = scale;
    draw.spacing = spacing;
    draw.toTexture = target != nullptr;
    if (TRenderer* renderer = TRenderer::Instance()) renderer->GetViewport(draw.viewport);
    watcher(draw);
  }
  layout.Draw(rect, scale, spacing, alpha, target);
}

bool DrawsEveryLine(const TTextLayout& layout, int rectHeight, float scale, int spacing) {
  // Where Draw starts the first line: the box's middle or foot less the
  // text's height at the scale, as the alignment says.
  float runningY = 0;
  if (layout.GetFlags() & TTextLayout::kMiddle)
    runningY = float(layout.GetBoxHeight() / 2) - scale * float(layout.GetTotalHeight()) / 2.0f;
  else if (layout.GetFlags() & TTextLayout::kBottom)
    runningY = float(layout.GetBoxHeight()) - scale * float(layout.GetTotalHeight());
  for (const auto& line : layout.Lines()) {
    const float bottom = runningY + scale * float(layout.GetFontSize());
    if (bottom > float(rectHeight) || bottom < 0.0f) return false;
    runningY += float(line->height) + float(spacing);
  }
  return true;
}

void WatchLaidOutTexts(std::function<void(const LaidOutTextDraw&)> watcher) {
  Watcher() = std::move(watcher);
}
