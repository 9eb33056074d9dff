// A text field drawn by the game that mirrors the engine edit window named
// "nameedit" (which has no size and never draws itself). Plain object owned by
// its dialog; neither the edit window nor the layout is owned. Main thread only.
#pragma once

#include <memory>

#include "engine/core/TColor.h"
#include "engine/core/TString.h"

class TTexture;
class TTextLayout;
class TTextEdit;

class EditBox {
 public:
  // Finds "nameedit" in the top modal window, empties it, makes it editable
  // and gives it the focus.
  EditBox(int x, int y, std::shared_ptr<TTexture> texture, const TColor& color, TTextLayout* layout);
  // Each tick: while active, keeps the focus on the edit window, copies its
  // text and blinks the cursor.
  void Update();
  // Activates the box (handing its text to the edit window) when the point is
  // on it; elsewhere deactivates it and answers false.
  bool OnMouseDown(int px, int py);
  void Draw() const;

  int x, y;
  std::shared_ptr<TTexture> texture;
  TColor color;
  TTextLayout* layout;
  bool cursorOn = true;
  TTextEdit* edit = nullptr;
  TString text;
  bool active = true;
  bool password = false;
};
