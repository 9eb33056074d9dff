/*
 * Maps between a pointer x, the value and the knob's pixel. A press in the knob band sets
 * `dragging` and places the value at once; OnDrag then follows the pointer until OnMouseUp. Draw
 * applies the reverse mapping to split the bar at the knob.
 */
#include "game/frontend/widgets/Slider.h"

#include <algorithm>
#include <cmath>

#include "game/frontend/widgets/InterfaceScale.h"
#include "game/playdraw/GameDrawing.h"
#include "game/playdraw/LaidOutText.h"
#include "ui/text/TTextLayout.h"

namespace {

// The knob's centre stays this many pixels inside either end of the bar.
constexpr int kMargin = 25;
// The label box begins 23 pixels above the bar and is 30 high, so it reaches 7 pixels into it.
constexpr int kLabelHeight = 30, kLabelRise = 23, kKnobRise = 3;

}  // namespace

Slider::Slider(int x_, int y_, const TString& label_, std::shared_ptr<TTexture> filledBar_,
               std::shared_ptr<TTexture> emptyBar_, std::shared_ptr<TTexture> knob_, const TColor& color_,
               TTextLayout* layout_)
    : x(x_),
      y(y_),
      filledBar(std::move(filledBar_)),
      emptyBar(std::move(emptyBar_)),
      knob(std::move(knob_)),
      label(label_),
      color(color_),
      layout(layout_) {}

int Slider::BarWidth() const {
  return ScaledPixels(static_cast<float>(TextureWidth(filledBar)));
}

void Slider::SetValue(float v) {
  // The finite test comes first because clamp would let a NaN through; either infinity gives 0
  // too.
  value = std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f;
}

bool Slider::OnMouseDown(int px, int py) {
  // The band is as tall as the knob and centred on the bar's mid-height.
  const int top =
      static_cast<int>(static_cast<float>(y) + static_cast<float>(TextureHeight(filledBar)) * kArtScale / 2 -
                       static_cast<float>(TextureHeight(knob)) * kArtScale / 2);
  const int bottom = top + ScaledPixels(static_cast<float>(TextureHeight(knob)));
  if (!InsideInclusive(px, py, x, top, x + BarWidth(), bottom)) return false;
  dragging = true;
  // `dragging` must already be set, or OnDrag would ignore the press.
  OnDrag(px);
  return true;
}

bool Slider::OnDrag(int px) {
  if (!dragging) return false;
  // With w = 250 the knob travels 200 pixels: px = x + 125 gives 1 - 100 / 200 = 0.5. A pointer
  // beyond either end gives 0 or 1.
  const int w = BarWidth();
  if (px < x + kMargin) {
    value = 0;
  } else if (px >= x + w - kMargin) {
    value = 1;
  } else {
    // A bar narrower than its two margins is always caught by the cases above.
    value = 1.0f - static_cast<float>(x + w - kMargin - px) / static_cast<float>(w - 2 * kMargin);
  }
  return true;
}

void Slider::Draw() const {
  const int w = BarWidth();
  const int knobPixel = static_cast<int>(static_cast<float>(w - 2 * kMargin) * value) + kMargin;
  // The source rectangles are in texels, so the screen pixel is divided by the scale again.
  const int split = static_cast<int>(static_cast<float>(knobPixel) / kArtScale);
  if (layout) {
    layout->SetText(label);
    layout->SetColor(color);
    layout->SetSize(w, kLabelHeight);
    DrawLaidOutText(*layout, TRect(x, y - kLabelRise, x + w, y - kLabelRise + kLabelHeight), 1.0f, 0, 1,
                    nullptr);
  }
  const float fx = static_cast<float>(x), fy = static_cast<float>(y);
  DrawSpriteRect(filledBar, fx, fy, 0, 0, split, TextureHeight(filledBar), 1);
  // Starts one pixel before the knob's centre, as truncating `split` can end the filled part short
  // of it.
  DrawSpriteRect(emptyBar, fx + static_cast<float>(knobPixel - 1), fy, split, 0, TextureWidth(emptyBar),
                 TextureHeight(emptyBar), 1);
  const int knobHalf = static_cast<int>(static_cast<float>(TextureWidth(knob)) * kArtScale * 0.5f);
  DrawSprite(knob, static_cast<float>(x + knobPixel - knobHalf), fy - kKnobRise);
}
