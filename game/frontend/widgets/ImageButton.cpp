/*
 * Moves a button between normal, hover and pressed states and draws it from a three-frame strip
 * with a shadowed label. Mouse moves set hover, and a press is accepted only from hover, so the
 * owner must pass moves on before clicks. While a key press runs, a shared pointer names the one
 * button allowed to answer.
 */
#include "game/frontend/widgets/ImageButton.h"

#include <algorithm>

#include "game/frontend/widgets/ColorTable.h"
#include "game/frontend/widgets/InterfaceScale.h"
#include "game/playdraw/GameDrawing.h"
#include "game/playdraw/GameResources.h"
#include "game/playdraw/LaidOutText.h"
#include "ui/text/TTextLayout.h"

namespace {

constexpr int kFrames = 3;
constexpr int kSoundClick = 2, kSoundHover = 3;

// The button a key press stands for, while its owner handles that press.
const ImageButton* gKeyPressButton = nullptr;

}  // namespace

// The stored scale is 0.1 above the one given: 1 becomes 1.1, which lifts the label half a pixel
// in Draw.
ImageButton::ImageButton(int x_, int y_, std::shared_ptr<TTexture> texture_, TTextLayout* layout_,
                         const TString& label_, float scale)
    : x(x_), y(y_), texture(std::move(texture_)), layout(layout_), label(label_), textScale(scale + 0.1f) {
  SetColorSet(kButtonColors);
}

void ImageButton::SetColors(const TColor& normal, const TColor& hover, const TColor& shadow) {
  colors = {normal, hover, shadow};
}

void ImageButton::SetColorSet(int first) {
  SetColors(GetColor(first), GetColor(first + 1), GetColor(first + 2));
}

int ImageButton::Width() const {
  return static_cast<int>(static_cast<float>(TextureWidth(texture)) * kArtScale / kFrames);
}

int ImageButton::Height() const {
  return ScaledPixels(static_cast<float>(TextureHeight(texture)));
}

bool ImageButton::OnMouseMove(int px, int py) {
  if (!enabled || !visible) return false;
  if (InsideInclusive(px, py, x, y, x + Width(), y + Height())) {
    // The sound plays only on entry; a move over a pressed button returns it to hover silently.
    if (state != kHover && state != kPressed) PlayGameSound(kSoundHover);
    state = kHover;
    return true;
  }
  state = kNormal;
  return false;
}

bool ImageButton::OnMouseDown() {
  if (gKeyPressButton && gKeyPressButton != this) return false;
  // A press leaves the state at pressed, so a second one is refused until the state is hover
  // again.
  if (!enabled || !visible || state != kHover) return false;
  PlayGameSound(kSoundClick);
  state = kPressed;
  return true;
}

void ImageButton::PressByKey(const std::function<void()>& press) {
  const int before = state;
  // The outer button is kept and restored so that one key press can run inside another.
  const ImageButton* outer = gKeyPressButton;
  gKeyPressButton = this;
  Activate();
  press();
  gKeyPressButton = outer;
  // A hover left over after the press gives way to the earlier state; a pressed state stays.
  if (state == kHover) state = before;
}

bool ImageButton::IsKeyPressRunning() {
  return gKeyPressButton != nullptr;
}

void ImageButton::Draw() const {
  if (!visible) return;
  DrawStripFrame(texture, static_cast<float>(x), static_cast<float>(y), state, kFrames);
  if (!layout) return;
  const int w = Width(), h = Height();
  layout->SetText(label);
  layout->SetSize(w, h);
  // The label sits higher as it grows, so a larger one stays on the button.
  const float lift = (textScale - 1) * 5;
  auto drawLabel = [&](const TColor& colour, int lx, float ly) {
    const int top = static_cast<int>(ly);
    layout->SetColor(colour);
    // Down to the display's foot at least, so a label larger than its button still shows.
    DrawLaidOutText(*layout, TRect(lx, top, lx + w, std::max(top + h, 600)), textScale, 0, 1, nullptr);
  };
  const TColor& shadow = colors[2];
  if (!enabled) {
    drawLabel(shadow, x + textOffsetX, static_cast<float>(y + textOffsetY + 2) - lift);
    return;
  }
  const int pressed = state == kPressed ? 1 : 0;
  // Drawn first so the label lies over it, one pixel right of and below the label; pressing moves
  // both down one pixel.
  if (shadow.a > 0)
    drawLabel(shadow, x + textOffsetX, static_cast<float>(y + textOffsetY + pressed + 2) - lift);
  drawLabel(state != kNormal ? colors[1] : colors[0], x + textOffsetX - 1,
            static_cast<float>(y + textOffsetY + pressed + 1) - lift);
}
