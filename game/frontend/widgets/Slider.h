// A horizontal slider with a label: a filled and an empty bar and a knob.
// `value` runs from 0 to 1. Plain object owned by its dialog; the layout is not
// owned. Main thread only.
#pragma once

#include <memory>

#include "engine/core/TColor.h"
#include "engine/core/TString.h"

class TTexture;
class TTextLayout;

class Slider {
 public:
  Slider(int x, int y, const TString& label, std::shared_ptr<TTexture> filledBar,
         std::shared_ptr<TTexture> emptyBar, std::shared_ptr<TTexture> knob, const TColor& color,
         TTextLayout* layout);
  // Starts a drag (and moves the value) when the point is on the bar's knob band.
  bool OnMouseDown(int px, int py);
  // While dragging: the value follows the pointer's x; false when not dragging.
  bool OnDrag(int px);
  void OnMouseUp() { dragging = false; }
  void Draw() const;

  // The value clamped to 0..1 (not a number gives 0): for values read from
  // stored preferences, which may hold anything.
  void SetValue(float v);
  // (int)(filled-bar width * the interface scale).
  int BarWidth() const;

  int x, y;
  std::shared_ptr<TTexture> filledBar, emptyBar, knob;
  TString label;
  TColor color;
  TTextLayout* layout;
  float value = 0;
  bool dragging = false;
};
