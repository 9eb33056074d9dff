// A check box: a two-frame strip (unchecked, checked) and a label. Plain
// object owned by its dialog; the layout is not owned. Main thread only.
#pragma once

#include <memory>

#include "engine/core/TColor.h"
#include "engine/core/TString.h"

class TTexture;
class TTextLayout;

class CheckBox {
 public:
  CheckBox(int x, int y, const TString& label, std::shared_ptr<TTexture> texture, const TColor& color,
           TTextLayout* layout);
  // Flips `checked` (with the click sound) when the point is on the box or its
  // label; false elsewhere.
  bool OnClick(int px, int py);
  void Draw() const;

  int x, y;
  std::shared_ptr<TTexture> texture;
  TString label;
  TColor color;
  TTextLayout* layout;
  bool checked = false;
};
