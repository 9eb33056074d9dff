// The one owner of the window tree: the modal stack (root at the bottom),
// input routing with focus, mouse capture and hover, frame drawing, the
// message queue and its delivery, deferred deletion of windows, and the link
// to the layout-script runtime.
//
// The code is split by concern: TWindowManager.cpp (life, modal stack,
// deletions, script link), WindowRouting.cpp (input, focus, capture),
// WindowFrames.cpp (frames and drawing), WindowMessages.cpp (queue, delivery).
//
// Main thread only, except IsMovieShowing, IsDrawingSuspended and Invalidate,
// which the mouse-cursor thread also calls.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "engine/core/TString.h"
#include "engine/platform/TEvent.h"
#include "ui/script/TWindowScript.h"
#include "ui/window/TWindow.h"

class TLuaFunction;
class TMessage;
class TModalWindow;

// What the manager asks of the rest of the engine. The defaults reach the
// engine-services object when there is one (engine time, full-screen and flip
// state, foreground, "-xk=" or embedded, quit, mouse mode, the engine's task
// list); tests replace entries.
struct TWindowManagerHost {
  std::function<uint32_t()> time;
  std::function<bool()> isFullScreen;
  std::function<bool()> isFlipDone;
  // Frames may come every 12 ms (foreground, "-xk=" or inside a parent
  // window) instead of every 200 ms.
  std::function<bool()> fastFrames;
  std::function<void(int code)> postQuit;
  // True while the program is asked to end; message delivery stops for it.
  std::function<bool()> quitPending;
  std::function<int()> mouseMode;  // 0 absolute, 1 relative
  std::function<void(int phase)> runEngineTasks;
  std::function<TRect()> viewport;  // the renderer's viewport (sizes the root)
};

class TWindowManager {
 public:
  static constexpr uint32_t kFastFrameMs = 12;
  static constexpr uint32_t kSlowFrameMs = 200;

  TWindowManager();
  virtual ~TWindowManager();
  TWindowManager(const TWindowManager&) = delete;
  TWindowManager& operator=(const TWindowManager&) = delete;

  // The live manager (the one made last), null when none; windows reach it here.
  static TWindowManager* Instance();
  TWindowManagerHost& Host() { return mHost; }

  // --- Input blocking, movies, redraw requests -------------------------------
  bool IsInputBlocked() const { return mInputBlocked; }
  void SetInputBlocked(bool blocked) { mInputBlocked = blocked; }
  // Set while a movie plays: no frame is drawn or presented and the drawn
  // cursor is left alone.
  bool IsDrawingSuspended() const { return mDrawingSuspended; }
  bool IsMovieShowing() const { return mDrawingSuspended; }
  void SetDrawingSuspended(bool suspended) { mDrawingSuspended = suspended; }
  // Set while a movie without its blocker window plays: the event pump makes
  // no mouse-button events.
  bool GetMovieTakesMouse() const { return mMovieTakesMouse; }
  void SetMovieTakesMouse(bool on) { mMovieTakesMouse = on; }
  void Invalidate() { mRedrawNeeded = true; }
  bool IsRedrawPending() const { return mRedrawNeeded; }

  // --- The root and the modal stack -----------------------------------------
  bool HasMainWindow() const { return mRoot != nullptr; }
  TWindow* GetMainWindow() const { return mRoot; }
  // Takes ownership: the window becomes the root, is pushed, sized to the
  // renderer's viewport and attached.
  void SetMainWindow(TWindow* window);
  TWindow* GetTopModal() const { return mModalStack.empty() ? nullptr : mModalStack.front(); }
  // Front is the top.
  const std::deque<TWindow*>& GetModalStack() const { return mModalStack; }
  // Takes ownership of the window while it is on the stack.
  void PushModal(TWindow* window);
  // The top window goes to the deferred deletion.
  void PopModal();
  // Pops up to and including the first window, from the top down, whose name
  // or identity string is `name`; nothing when none matches.
  void DoPopModal(const TString& name);

  // --- Input routing (WindowRouting.cpp) -------------------------------------
  void HandleEvent(const TEvent& event);
  void RouteEvent(TWindow* window, const TEvent& event, bool focusDone);
  void CaptureMouse(TWindow* window);
  void ReleaseMouse(TWindow* window);
  bool HasCapture(const TWindow* window) const;
  const std::vector<TWindow*>& GetCapture() const { return mCapture; }
  // The window becomes the focus and, when not null, gets OnFocus with the previous focus.
  void SetFocus(TWindow* window) { MoveFocus(window, mFocus); }
  // The same, naming the previous focus the window is told about.
  void MoveFocus(TWindow* window, TWindow* previous);
  TWindow* GetFocus() const { return mFocus; }
  TWindow* GetHover() const { return mHover; }

  // --- Frames (WindowFrames.cpp) ---------------------------------------------
  void Frame();
  // How long the event pump may sleep before Frame has work to do: 0 when a
  // frame is due or a task of the top modal window has work for every idle
  // pass; kNoFrameDue while no redraw is asked for or drawing is suspended.
  static constexpr uint32_t kNoFrameDue = UINT32_MAX;
  uint32_t TimeToNextFrame() const;
  void SetTopModalOnly(bool on) { mTopModalOnly = on; }
  bool GetTopModalOnly() const { return mTopModalOnly; }
  // Set when a modal window is popped; stops the drawing of the stack.
  bool HasStackChanged() const { return mStackChanged; }

  // --- Messages (WindowMessages.cpp) -----------------------------------------
  // Takes ownership.
  void QueueMessage(TMessage* message);
  void DeliverMessages();
  // Offers the message to the window and its parents up to a modal window,
  // then to that modal window's focus child, then to the scripts. Takes ownership.
  void DeliverTo(TWindow* window, TMessage* message);
  // Hands the message (owned) and a command (not owned) to the script runtime;
  // without one the message is deleted.
  void PassToScript(TMessage* message, TLuaFunction* command);
  size_t GetQueueLength() const { return mQueue.size(); }

  // --- Deletion ---------------------------------------------------------------
  // Takes ownership: the window is destroyed at the start of the next event.
  // A window still in a tree is taken out of it first.
  void DeleteLater(TWindow* window);
  void ProcessDeletions();
  // Every window's destructor calls this: no pointer to the window stays.
  void ForgetWindow(TWindow* window);

  // --- Layout-script runtime --------------------------------------------------
  // Takes ownership of the runtime (deleted with the manager, after the
  // window tree, or when replaced).
  void SetWindowScript(TWindowScript* script);
  TWindowScript* GetWindowScript() const { return mScript; }
  bool RegisterWindowType(const TString& name, TWindowFactory factory);
  // Sets the runtime's label-translation switch; returns the previous value.
  int SetScriptFlag(int value);
  int GetScriptFlag() const;

 private:
  // Whether the window was destroyed since the current event began (a
  // handler may destroy the window that is handling the event).
  bool IsGone(const TWindow* window) const;
  void DrawStack();
  void DrawWindow(TWindow* window);
  void DeliverOne(TMessage* message);
  void ResetCreation(TWindow* window);

  TWindowManagerHost mHost;
  TWindow* mRoot = nullptr;
  bool mStackChanged = false;
  uint32_t mLastFrame = 0;
  std::deque<TWindow*> mModalStack;  // front: top; back: root
  std::vector<TWindow*> mDeleteList;
  std::vector<TWindow*> mDeleting;  // the deletions under way (null: gone already)
  std::atomic<bool> mDrawingSuspended{false};
  bool mMovieTakesMouse = false;
  bool mTopModalOnly = false;
  std::atomic<bool> mRedrawNeeded{true};
  bool mInputBlocked = false;
  TWindow* mHover = nullptr;
  std::vector<TWindow*> mCapture;
  TWindow* mFocus = nullptr;
  TWindowScript* mScript = nullptr;
  std::deque<TMessage*> mQueue;
  std::vector<const TWindow*> mGone;  // destroyed since the current event began
  int mEventDepth = 0;                // HandleEvent calls under way
  TWindowManager* mPrevious = nullptr;  // the manager that was live before this one
};
