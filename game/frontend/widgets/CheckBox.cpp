/*
 * Tests clicks against an area wider than the box so that the label counts too, flips the checked
 * state, and draws the matching strip frame with the label beside it.
 */
#include "game/frontend/widgets/CheckBox.h"

#include "engine/sound/TSound.h"
#include "game/frontend/widgets/InterfaceScale.h"
#include "game/playdraw/GameDrawing.h"
#include "game/playdraw/GameResources.h"
#include "game/playdraw/LaidOutText.h"
#include "ui/text/TTextLayout.h"

namespace {

constexpr int kSoundClick = 2;
// The click area reaches over the label: this many widths of the whole strip.
constexpr float kAreaWidthFactor = 4.16667f;
constexpr float kAreaHeightFactor = 1.16667f;
constexpr int kLabelX = 50, kLabelY = 8;

}  // namespace

CheckBox::CheckBox(int x_, int y_, const TString& label_, std::shared_ptr<TTexture> texture_,
                   const TColor& color_, TTextLayout* layout_)
    : x(x_), y(y_), texture(std::move(texture_)), label(label_), color(color_), layout(layout_) {}

bool CheckBox::OnClick(int px, int py) {
  // The strip's width covers both frames: a strip 48 pixels wide gives 48 x 4.16667, cut to 200
  // pixels from x.
  const int right = x + static_cast<int>(static_cast<float>(TextureWidth(texture)) * kAreaWidthFactor);
  const int bottom = y + static_cast<int>(static_cast<float>(TextureHeight(texture)) * kAreaHeightFactor);
  if (!InsideInclusive(px, py, x, y, right, bottom)) return false;
  checked = !checked;
  // Every click is heard: no cap on instances here.
  if (const std::shared_ptr<TSound>& click = gRes.sounds[kSoundClick]) click->Play(false);
  return true;
}

void CheckBox::Draw() const {
  DrawStripFrame(texture, static_cast<float>(x), static_cast<float>(y), checked ? 1 : 0, 2);
  if (!layout) return;
  // The layout is borrowed, so text, colour and size are set before each drawing rather than
  // relied on from the last one.
  layout->SetText(label);
  layout->SetColor(color);
  layout->SetSize(800, 600);
  DrawLaidOutText(*layout, TRect(x + kLabelX, y + kLabelY, x + kLabelX + 800, y + kLabelY + 600), 1.0f, 0, 1,
                  nullptr);
}
