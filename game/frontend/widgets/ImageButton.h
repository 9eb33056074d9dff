// The game's image button: a three-frame strip (normal, hover, pressed) with a
// label drawn through the owner's text layout.
//
// A plain object owned by its screen or dialog, fed with pointer positions in
// the owner's coordinates and drawn by it. The layout is not owned and must
// outlive the button. Main thread only.
#pragma once

#include <array>
#include <functional>
#include <memory>

#include "engine/core/TColor.h"
#include "engine/core/TString.h"

class TTexture;
class TTextLayout;

class ImageButton {
 public:
  // state values
  static constexpr int kNormal = 0, kHover = 1, kPressed = 2;

  // Colours from the colour table's first button set; the label is drawn at
  // `scale` + 0.1.
  ImageButton(int x, int y, std::shared_ptr<TTexture> texture, TTextLayout* layout, const TString& label,
              float scale);

  void SetColors(const TColor& normal, const TColor& hover, const TColor& shadow);
  // Colour-table entries `first`, `first` + 1, `first` + 2.
  void SetColorSet(int first);

  // Hover tracking; true while the point is on the button. Plays the hover
  // sound on entry. Disabled or hidden: false, state unchanged.
  bool OnMouseMove(int px, int py);
  // True (and the click sound) when enabled, visible and hovered: the owner
  // acts on this press.
  bool OnMouseDown();
  // Hover state, for a key press that stands for a click.
  void Activate() { state = kHover; }
  // A key press that stands for a click on this button: `press` is the
  // owner's click handling, run with this button activated. While it runs no
  // other image button takes a press, so a button the pointer left hovered
  // does not fire with the key. A press this button did not take (it is
  // disabled or hidden) leaves its state as it was: a key must not arm a
  // button for a later click elsewhere.
  void PressByKey(const std::function<void()>& press);
  // Whether a key press runs (PressByKey): other press-taking widgets of the
  // owner refuse it as well.
  static bool IsKeyPressRunning();
  void Draw() const;

  // Screen size of one frame at the interface scale.
  int Width() const;
  int Height() const;

  int x, y;
  int textOffsetX = 0, textOffsetY = 0;
  int state = kNormal;
  std::shared_ptr<TTexture> texture;
  TTextLayout* layout;
  TString label;
  float textScale;
  std::array<TColor, 3> colors;  // normal text, hover text, shadow
  bool enabled = true;
  bool visible = true;
};
