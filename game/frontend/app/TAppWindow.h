// TAppWindow: the game's one window in the engine's window tree ("AppWindow",
// 800x600). It owns the current screen, holds the mouse capture and the focus,
// runs the game's 100 Hz step as its animation, draws the screen and the
// pointer sprite, and replaces the screen when it asks for its successor.
// Main thread only.
#pragma once

#include <memory>

#include "ui/script/TWindowScript.h"
#include "ui/window/TWindow.h"

class CScreen;

class TAppWindow : public TWindow {
 public:
  TAppWindow();
  ~TAppWindow() override;

  static TWindow* Create();
  static TClassId ClassId();

  const char* GetClassName() const override { return "TAppWindow"; }
  bool IsKindOf(TClassId id) const override;
  void OnCreate(const TWindowStyle* style) override;
  void Draw() override;
  bool Update() override;
  bool OnMouseDown(TPoint p) override;
  bool OnMouseButton(TPoint p, int code) override;
  bool OnMouseUp(TPoint p) override;
  bool OnMouseMove(TPoint p) override;
  bool OnMouseLeave() override;
  bool OnKeyDown(int key, int flags) override;

  CScreen* GetScreen() const { return mScreen.get(); }
  // Puts a screen in place of the current one (tests and tools).
  void SetScreen(std::unique_ptr<CScreen> screen);
  // Replaces the screen by the one the current screen asked for.
  void ChangeScreen();
  // Whether the host page's menu and restart requests are honoured.
  bool IsHostMode() const { return mHostMode; }

 private:
  void TakeHostRequest();

  std::unique_ptr<CScreen> mScreen;
  bool mHostMode = false;
};

TWindowFactory GetAppWindowFactory();
