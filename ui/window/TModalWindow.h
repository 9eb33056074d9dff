// A layer of the window tree kept on the manager's modal stack: only the top
// one receives mouse input and runs its tasks, it ends the bubbling of
// messages and unhandled input, and it owns the time of everything inside it
// through its own clock and task list. TScreen is the modal window that fills
// the screen with a colour; the root window is one.
//
// Main thread only.
#pragma once

#include <memory>
#include <set>

#include "engine/core/TClock.h"
#include "engine/core/TColor.h"
#include "engine/core/TTask.h"
#include "ui/window/TWindow.h"

class TModalWindow : public TWindow {
 public:
  TModalWindow();
  ~TModalWindow() override;

  static TClassId ClassId();
  const char* GetClassName() const override { return "TModalWindow"; }
  bool IsKindOf(TClassId id) const override { return id == ClassId() || TWindow::IsKindOf(id); }
  // Starts or resumes the clock.
  bool OnAttach() override;
  void PostCreate(const TWindowStyle* style) override;
  // A close message pops modal windows up to the one it names.
  bool OnMessage(TMessage* message) override;
  // Enter: the default action.
  bool OnChar(int ch) override;
  // Hands the focus on to the focus child.
  void OnFocus(TWindow* previous) override;

  void AddTask(TTask* task) { mTasks->Add(task); }
  bool RemoveTask(TTask* task) { return mTasks->Remove(task); }
  void ClearTasks() { mTasks->Clear(); }
  void RunTasks(int phase);
  bool IsRunningTasks() const { return mRunningTasks; }
  bool HasTask(const TTask* task) const { return mTasks->Contains(task); }
  bool HasIdleWork() const { return mTasks->HasIdleWork(); }

  void SetFocusChild(TWindow* window);
  TWindow* GetFocusChild() const { return mFocusChild; }
  // Drops the focus child when it is the window (the window is going away).
  void ForgetFocusChild(const TWindow* window) {
    if (mFocusChild == window) mFocusChild = nullptr;
  }
  // A descendant says whether it covers this window; the full-size flag
  // follows whether any does, and climbs to the enclosing modal window.
  void RegisterCovering(TWindow* window, bool covers);
  void ForgetCovering(TWindow* window) { mCovering.erase(window); }
  TClock& GetClock() { return mClock; }

 private:
  void DefaultAction();

  std::unique_ptr<TTaskList> mTasks;
  TWindow* mFocusChild = nullptr;
  std::set<TWindow*> mCovering;
  TClock mClock;
  bool mRunningTasks = false;
};

class TScreen : public TModalWindow {
 public:
  TScreen();
  ~TScreen() override = default;

  static TClassId ClassId();
  const char* GetClassName() const override { return "TScreen"; }
  bool IsKindOf(TClassId id) const override { return id == ClassId() || TModalWindow::IsKindOf(id); }
  // Fills the viewport with the colour when opaque or on top.
  void Draw() override;

  void SetColor(const TColor& color) { mColor = color; }
  const TColor& GetColor() const { return mColor; }
  void SetOpaque(bool opaque) { mOpaque = opaque; }
  bool IsOpaque() const { return mOpaque; }

 private:
  bool mOpaque = false;
  TColor mColor{0, 0, 0, 0};
};
