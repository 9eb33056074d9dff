/*
 * Runs the link as a small state machine: a pointer move sets state 0 or 1, a press turns 1 into
 * 2, and the next move drops 2 back to 1 or 0. A press carries no position, so the owner must send
 * moves first.
 */
#include "game/frontend/widgets/LinkButton.h"

#include "game/frontend/widgets/ImageButton.h"
#include "game/frontend/widgets/InterfaceScale.h"
#include "game/playdraw/GameResources.h"
#include "game/playdraw/LaidOutText.h"
#include "ui/text/TTextLayout.h"

namespace {

constexpr int kSoundClick = 2, kSoundHover = 3;

TColor Bytes(int r, int g, int b, int a) {
  TColor c;
  c.SetBytes(r, g, b, a);
  return c;
}

}  // namespace

LinkButton::LinkButton(int x_, int y_, int width_, int height_, TTextLayout* layout_, const TString& label,
                       float scale)
    : x(x_),
      y(y_),
      width(width_),
      height(height_),
      layout(layout_),
      markup(TString("<u>") + label + "</u>"),
      textScale(scale),
      normalColor(Bytes(14, 9, 213, 255)),
      hoverColor(Bytes(56, 51, 247, 255)) {}

bool LinkButton::OnMouseMove(int px, int py) {
  if (!visible) return false;
  if (InsideInclusive(px, py, x, y, x + width, y + height)) {
    // State 2 is left out so that the first move after a press, still on the link, does not repeat
    // the hover sound.
    if (state != 1 && state != 2) PlayGameSound(kSoundHover);
    state = 1;
    return true;
  }
  state = 0;
  return false;
}

// A key press stands for one image button: a link left hovered does not fire with it.
bool LinkButton::OnMouseDown() {
  // Only state 1 takes a press, so a second press without a move in between returns false.
  if (!visible || state != 1 || ImageButton::IsKeyPressRunning()) return false;
  PlayGameSound(kSoundClick);
  state = 2;
  return true;
}

void LinkButton::Draw() const {
  if (!visible || !layout) return;
  layout->SetText(markup);
  layout->SetColor(state != 0 ? hoverColor : normalColor);
  layout->SetSize(width, height);
  DrawLaidOutText(*layout, TRect(x, y, x + width, y + height), textScale, 0, 1, nullptr);
}
