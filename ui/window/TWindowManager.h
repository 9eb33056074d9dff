// The window manager as the engine start-up and event pump use it: input blocking,
// the movie flag, redraw requests, the script flag, the root window and event routing.
// This is the minimal form until the window tree exists; the tree replaces it.
//
// Main thread, except IsMovieShowing and Invalidate, which the mouse-cursor
// thread also calls.
#pragma once

#include <atomic>

#include "engine/platform/TEvent.h"

class TWindowScript;

class TWindowManager {
 public:
  TWindowManager() = default;
  virtual ~TWindowManager();
  TWindowManager(const TWindowManager&) = delete;
  TWindowManager& operator=(const TWindowManager&) = delete;

  // Takes ownership of the layout-script object.
  void SetWindowScript(TWindowScript* script);
  TWindowScript* GetWindowScript() const { return mScript; }
  void SetScriptFlag(int flag) { mScriptFlag = flag; }
  int GetScriptFlag() const { return mScriptFlag; }

  bool IsInputBlocked() const { return mInputBlocked; }
  void SetInputBlocked(bool blocked) { mInputBlocked = blocked; }
  // Set while a movie plays: no frame is drawn or presented and the drawn
  // cursor is left alone.
  bool IsDrawingSuspended() const { return mDrawingSuspended; }
  bool IsMovieShowing() const { return mDrawingSuspended; }
  void SetDrawingSuspended(bool suspended) { mDrawingSuspended = suspended; }

  void Invalidate() { mRedraw = true; }
  bool IsRedrawPending() const { return mRedraw; }

  bool HasMainWindow() const { return mRootWidth > 0; }
  void SetMainWindowSize(int width, int height);

  // Routes one event to the windows; true when one took it.
  bool HandleEvent(const TEvent& event);

 private:
  TWindowScript* mScript = nullptr;
  int mScriptFlag = 0;
  bool mInputBlocked = false;
  std::atomic<bool> mDrawingSuspended{false};
  std::atomic<bool> mRedraw{false};
  int mRootWidth = 0, mRootHeight = 0;
};
