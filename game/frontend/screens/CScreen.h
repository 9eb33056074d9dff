// CScreen: the base of every full-screen state of the game (load, menu, story,
// game, arcade, high scores, how to play, more info).
//
// A screen is not a window: the application window owns exactly one, feeds it
// input while it is active, updates it once per 10 ms tick (UpdateDialogs) and
// draws it (DrawTransition). The base gives every screen at most one open
// dialog, which takes the screen's input while open; screen changes and dialogs
// requested by name; the iris transition; and Enter and Escape bound to a
// default and a cancel button. Points are display pixels (0..799, 0..599).
// Main thread only.
#pragma once

#include <array>
#include <memory>

#include "engine/core/TString.h"
#include "engine/core/TVec.h"

class CDialog;
class ImageButton;

class CScreen {
 public:
  CScreen();
  virtual ~CScreen();
  CScreen(const CScreen&) = delete;
  CScreen& operator=(const CScreen&) = delete;

  // The subclass's own work; the base versions do nothing.
  virtual void Draw() {}
  virtual void Update() {}
  virtual void OnMouseDown(int, int) {}
  virtual void OnMouseUp(int, int) {}
  virtual void OnMouseMove(int, int) {}
  virtual void OnKeyChar(int) {}
  virtual void OnWheel(bool) {}

  // Input routers: to the open dialog when there is one, else to the screen.
  // A press goes out as a move to its point first.
  void MouseDown(int x, int y);
  void MouseUp(int x, int y);
  void MouseMove(int x, int y);
  // Key-down codes: Enter (13) and Escape (27) press the default and cancel
  // buttons (Activate, then OnMouseDown(0, 0)); other keys go to OnKeyChar.
  void KeyChar(int key);
  void MouseWheel(bool forward);

  // Asks for the next screen: the screen stops taking input and fades out.
  void RequestScreen(const TString& name, int argument);
  // Opens a dialog by name; an open dialog rolls up first (silently).
  void RequestDialog(const TString& name, int argument);
  // The per-tick step: the screen's Update (unless paused), the dialog, the fade.
  void UpdateDialogs();
  // The whole drawing, between Begin2d and End2d: the screen, the darkening
  // square, the dialog, the iris.
  void DrawTransition();
  // Builds the pending dialog by name; an unknown name is logged.
  void CreateDialog();
  // Hands the pointer where it rests to the active screen as a move, so that
  // a screen just built, or one whose dialog has just gone, knows which button
  // lies under it: a click there without a move counts, and a button that
  // stayed lit while its dialog was open goes out. Nothing while the pointer
  // is outside the window.
  void TakeRestingPointer();

  CDialog* GetDialog() const { return mDialog.get(); }
  // A number no other screen of this run carries: a new screen may take the
  // memory of the one it replaced, so its address does not tell them apart.
  unsigned GetSerial() const { return mSerial; }
  bool IsActive() const { return mActive; }
  bool IsReady() const { return mReady; }
  float GetFade() const { return mFade; }
  void SetFade(float fade) { mFade = fade; }
  const TString& GetNextScreenName() const { return mNextScreenName; }
  int GetNextScreenArgument() const { return mNextScreenArgument; }

  // The hold after a fade-out, shared by all screens (only one leaves at a time).
  static constexpr int kHoldTicks = 50;
  // Starts the shared hold afresh (a test or a tool that drops a screen mid-hold).
  static void ResetHold();

  // The transition's geometry at a fade value, as DrawTransition draws it.
  struct SquareGeometry {
    int left = 0, top = 0, side = 0;
  };
  // The darkening square (drawn only while fade > 0.5).
  static SquareGeometry DarkeningSquare(float fade);
  // One iris wedge: tip, then the two far corners, in display pixels.
  struct Wedge {
    TVec2 points[3];
  };
  // The six wedges for a "translation/trans" texture `textureWidth` texels wide.
  static std::array<Wedge, 6> IrisWedges(float fade, int textureWidth);

 protected:
  std::unique_ptr<CDialog> mDialog;
  bool mPaused = false;
  float mFade = 1.0f;
  bool mActive = true;
  TString mNextScreenName;
  TString mPendingDialogName;
  int mPendingDialogArgument = 0;
  int mNextScreenArgument = 0;
  bool mReady = false;
  int mMode = 0;
  // Owned by the subclass.
  ImageButton* mDefaultButton = nullptr;
  ImageButton* mCancelButton = nullptr;

 private:
  const unsigned mSerial;

  void StepFade();
  void DrawDarkening() const;
  void DrawIris() const;
};
