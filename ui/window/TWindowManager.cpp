// The manager's life, the modal stack, deferred deletions and the script link.
#include "ui/window/TWindowManager.h"

#include <algorithm>

#include "engine/core/EngineTime.h"
#include "engine/display/TDisplayHost.h"
#include "engine/platform/CommandLineOptions.h"
#include "engine/render/TRenderer.h"
#include "engine/services/TEngine.h"
#include "ui/window/TMessage.h"
#include "ui/window/TModalWindow.h"

namespace {

TWindowManager* gInstance = nullptr;

TWindowManagerHost DefaultHost() {
  TWindowManagerHost host;
  host.time = [] { return GetTimer(); };
  // The engine is looked up at each call, so this host may be built before there is one; without
  // it the screen counts as windowed and the flip as done.
  host.isFullScreen = [] { return TEngine::Instance() && TEngine::Instance()->IsFullScreen(); };
  host.isFlipDone = [] { return !TEngine::Instance() || TEngine::Instance()->IsFlipDone(); };
  host.fastFrames = [] {
    TDisplayHost& display = DisplayHost();
    return display.isForeground() || display.hasArg(cmdline::kHostFullScreen) || display.isEmbedded();
  };
  host.postQuit = [](int code) {
    if (TEngine* engine = TEngine::Instance()) engine->PostQuit(code);
  };
  host.quitPending = [] { return TEngine::Instance() && TEngine::Instance()->IsQuitPending(); };
  host.mouseMode = [] { return TEngine::Instance() ? TEngine::Instance()->GetMouseMode() : 0; };
  host.runEngineTasks = [](int phase) {
    if (TEngine* engine = TEngine::Instance()) engine->GetTaskList()->Run(phase);
  };
  host.viewport = [] {
    TRect view;
    TRenderer::Instance()->GetViewport(view);
    return view;
  };
  return host;
}

template <class T>
void EraseValue(std::vector<T*>& list, const T* value) {
  list.erase(std::remove(list.begin(), list.end(), value), list.end());
}

}  // namespace

TWindowManager* TWindowManager::Instance() { return gInstance; }

// Managers can nest: the newest is the instance, and its destructor gives the place back to the
// one before.
TWindowManager::TWindowManager() : mHost(DefaultHost()), mPrevious(gInstance) { gInstance = this; }

// The order matters: popping calls the script runtime, and the destroyed modal windows still queue
// closing messages, so the queue is emptied after them and the runtime goes last.
TWindowManager::~TWindowManager() {
  mCapture.clear();
  while (!mModalStack.empty()) PopModal();
  ProcessDeletions();
  for (TMessage* message : mQueue) delete message;
  mQueue.clear();
  delete mScript;
  mScript = nullptr;
  if (gInstance == this) gInstance = mPrevious;
}

// --- Root and modal stack -------------------------------------------------------

void TWindowManager::SetMainWindow(TWindow* window) {
  if (!window) return;
  mRoot = window;
  PushModal(window);
  const TRect view = mHost.viewport ? mHost.viewport() : TRect();
  // PushModal sizes a window from its parent, which the root doesn't have.
  window->SetSize(view.right - view.left, view.bottom - view.top);
  window->OnAttach();
}

void TWindowManager::PushModal(TWindow* window) {
  if (!window) return;
  mHover = nullptr;
  // Cleared before the calls, working from a copy, since OnMouseLeave may change the captures.
  const std::vector<TWindow*> captured = mCapture;
  mCapture.clear();
  for (TWindow* w : captured) w->OnMouseLeave();
  TWindow* previous = GetTopModal();
  mModalStack.push_front(window);
  if (previous) {
    // Not attached here: OnAttach runs below, once the focus has moved and the script's creation
    // state is reset.
    previous->AddChild(window, false);
    if (auto* modal = dynamic_cast<TModalWindow*>(previous)) modal->GetClock().Pause();
  }
  MoveFocus(window, mFocus);
  ResetCreation(window);
  window->OnAttach();
  if (window->GetWidth() == 0 && window->GetParent())
    window->SetSize(window->GetParent()->GetWidth(), window->GetParent()->GetHeight());
  Invalidate();
}

void TWindowManager::PopModal() {
  TWindow* top = GetTopModal();
  if (!top) {
    if (!mModalStack.empty()) mModalStack.pop_front();  // a null entry
    return;
  }
  if (top->GetParent()) top->GetParent()->RemoveChild(top);
  // Only listed for deletion, so DoPopModal can still compare the popped window's name.
  DeleteLater(top);
  mModalStack.pop_front();
  if (top == mRoot) mRoot = nullptr;
  // Ended now rather than at deletion, so nothing in the popped window goes on animating.
  if (auto* modal = dynamic_cast<TModalWindow*>(top)) modal->ClearTasks();
  if (TWindow* next = GetTopModal()) {
    ResetCreation(next);
    MoveFocus(next, mFocus);
  } else {
    ResetCreation(nullptr);
  }
  Invalidate();
  mStackChanged = true;
}

void TWindowManager::DoPopModal(const TString& name) {
  mHover = nullptr;
  auto matches = [&name](const TWindow* w) { return w->GetName() == name || w->FormatId() == name; };
  // The root is never popped this way: a close message naming it would leave
  // the program without windows.
  bool found = false;
  // Looks before popping, so an unknown name closes nothing. Each pushed window is a child of the
  // one below it, hence the climb by parents.
  for (TWindow* w = GetTopModal(); w && w != mRoot; w = w->GetParent())
    if (matches(w)) {
      found = true;
      break;
    }
  if (found) {
    // With root, A, B and C stacked, closing A pops C, B and A.
    for (;;) {
      TWindow* top = GetTopModal();
      if (!top || top == mRoot) break;
      PopModal();
      if (matches(top)) break;
    }
  }
  // PushModal paused this clock; PopModal doesn't restart it.
  if (auto* modal = dynamic_cast<TModalWindow*>(GetTopModal())) modal->GetClock().Start();
}

// --- Deletion -------------------------------------------------------------------

void TWindowManager::DeleteLater(TWindow* window) {
  if (!window) return;
  mHover = nullptr;
  if (window->GetParent()) window->GetParent()->RemoveChild(window);
  if (std::find(mDeleteList.begin(), mDeleteList.end(), window) == mDeleteList.end())
    mDeleteList.push_back(window);
  // Messages for the window or anything inside it lose their target but stay queued, and the
  // manager then picks the receiver.
  for (TMessage* message : mQueue)
    for (const TWindow* w = message->target; w; w = w->GetParent())
      if (w == window) {
        message->target = nullptr;
        break;
      }
  EraseValue(mCapture, window);
}

void TWindowManager::ProcessDeletions() {
  if (mDeleteList.empty()) return;
  mHover = nullptr;
  while (!mDeleteList.empty()) {
    // mDeleting is a member so that ForgetWindow can reach the batch being deleted.
    mDeleting.swap(mDeleteList);
    // A destructor may destroy a later entry (ForgetWindow nulls it here) or
    // hand new windows to DeleteLater (the next round takes them).
    for (size_t i = 0; i < mDeleting.size(); ++i) {
      TWindow* window = mDeleting[i];
      mDeleting[i] = nullptr;
      // An entry nulled meanwhile makes the delete a no-op.
      delete window;
    }
    mDeleting.clear();
  }
  Invalidate();
}

void TWindowManager::ForgetWindow(TWindow* window) {
  // Called at the end of ~TWindow, so only the address is of use. During an event it is noted, and
  // IsGone can tell callers not to touch the window.
  if (mEventDepth > 0) mGone.push_back(window);
  mHover = nullptr;
  if (mFocus == window) mFocus = nullptr;
  EraseValue(mCapture, window);
  for (TWindow* w : mModalStack)
    if (auto* modal = dynamic_cast<TModalWindow*>(w)) {
      modal->ForgetFocusChild(window);
      modal->ForgetCovering(window);
    }
  for (TMessage* message : mQueue)
    if (message->target == window) message->target = nullptr;
  if (mRoot == window) mRoot = nullptr;
  mModalStack.erase(std::remove(mModalStack.begin(), mModalStack.end(), window), mModalStack.end());
  EraseValue(mDeleteList, window);
  // Replaced, not erased, because ProcessDeletions is walking this vector by index.
  std::replace(mDeleting.begin(), mDeleting.end(), window, static_cast<TWindow*>(nullptr));
}

bool TWindowManager::IsGone(const TWindow* window) const {
  // Compares addresses and never looks into the window, which may be destroyed.
  return std::find(mGone.begin(), mGone.end(), window) != mGone.end();
}

// --- Layout-script runtime ------------------------------------------------------

void TWindowManager::SetWindowScript(TWindowScript* script) {
  // Without this test the runtime would be deleted and then used again.
  if (script == mScript) return;
  delete mScript;
  mScript = script;
  if (!mScript) return;
  mScript->OnAttachManager(this);
  // A runtime installed late still learns which window is on top.
  if (TWindow* top = GetTopModal()) mScript->PushCreation(top);
}

void TWindowManager::ResetCreation(TWindow* window) {
  if (mScript) mScript->ResetCreation(window);
}

bool TWindowManager::RegisterWindowType(const TString& name, TWindowFactory factory) {
  // Fails while no runtime is installed.
  return mScript && mScript->RegisterWindowType(name, factory);
}

int TWindowManager::SetScriptFlag(int value) {
  // Cut to a byte, so 257 is passed on as 1. Without a runtime the result is 0.
  return mScript ? mScript->SetScriptFlag(static_cast<uint8_t>(value)) : 0;
}

int TWindowManager::GetScriptFlag() const { return mScript ? mScript->GetScriptFlag() : 0; }
