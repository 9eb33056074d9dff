// The game's edit window class "CustomTextEdit": the engine edit field that
// stops taking characters once its text is 280 pixels wide in the game font or
// 32 characters long, and leaves the arrow keys alone.
#pragma once

#include "ui/script/TWindowScript.h"
#include "ui/widgets/TTextEdit.h"

class CustomTextEdit : public TTextEdit {
 public:
  static TWindow* Create();
  static TClassId ClassId();

  const char* GetClassName() const override { return "CustomTextEdit"; }
  bool IsKindOf(TClassId id) const override;
  bool OnKeyDown(int key, int flags) override;
};

// The factory the start-up registers under "CustomTextEdit".
TWindowFactory GetCustomTextEditFactory();
