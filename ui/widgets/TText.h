// TText: a window that shows one piece of rich text through a TTextLayout
// and makes its links clickable. A link names a button in the same modal
// window; a press and release on the same link clicks that button. Layout
// scripts create it as "Text".
//
// Style keys: "font" {face, size, colour}, "name", "label" (looked up in the
// string table while the runtime's label switch is on), "defflags", "flags"
// (the layout's alignment), "padding", "rotation", "rotationOriginX",
// "rotationOriginY", "rotationAlign", and the geometry keys.
//
// Main thread only.
#pragma once

#include "engine/core/TString.h"
#include "ui/window/TWindow.h"

class TStringTable;
class TTextLayout;

class TText : public TWindow {
 public:
  TText();
  ~TText() override;

  static TWindow* Create();
  static TClassId ClassId();
  const char* GetClassName() const override { return "TText"; }
  bool IsKindOf(TClassId id) const override { return id == ClassId() || TWindow::IsKindOf(id); }

  void OnCreate(const TWindowStyle* style) override;
  void Draw() override;
  // 0 shows the first line, 1 the last page of lines.
  void SetScrollPosition(float position) override;
  bool OnMouseDown(TPoint p) override;
  bool OnMouseUp(TPoint p) override;
  bool OnMouseMove(TPoint p) override;
  bool OnMouseLeave() override;

  virtual void SetText(const TString& text);
  // The layout's text; empty without a layout.
  virtual TString GetText() const;

  // Null for a window created without a size.
  TTextLayout* GetLayout() const { return mLayout; }
  const TString& GetPressedLink() const { return mPressedLink; }

  // The table labels are looked up in; null (the default) uses the engine's.
  static void SetLabelTable(const TStringTable* table);

 private:
  TString TranslateLabel(const TString& label) const;
  void ClickLink(const TString& link);

  TTextLayout* mLayout = nullptr;  // owned
  float mFactorA = 1.0f;           // line scale for drawing and scrolling
  float mFactorB = 1.0f;           // opacity of the drawing
  int mPadding = 0;                // extra pixels between lines
  TString mPressedLink;
};
