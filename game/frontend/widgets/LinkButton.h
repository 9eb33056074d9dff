// An underlined text link with hover and press states. Plain object owned by
// its screen or dialog; the layout is not owned. Main thread only.
#pragma once

#include "engine/core/TColor.h"
#include "engine/core/TString.h"

class TTextLayout;

class LinkButton {
 public:
  LinkButton(int x, int y, int width, int height, TTextLayout* layout, const TString& label, float scale);
  bool OnMouseMove(int px, int py);
  bool OnMouseDown();
  void Draw() const;

  int x, y, width, height;
  int state = 0;
  TTextLayout* layout;
  TString markup;
  float textScale;
  TColor normalColor;
  TColor hoverColor;
  bool visible = true;
};
