// Input routing: which window receives an engine event, how an unhandled one
// travels on (the sibling underneath, then the parent, up to a modal window),
// focus by left-button press, the mouse-capture list and the hover window.
#include <algorithm>

#include "ui/window/TModalWindow.h"
#include "ui/window/TWindowManager.h"

namespace {

bool IsMouseType(int type) {
  return (type >= TEvent::kLeftDown && type <= TEvent::kMouseMove) || type == TEvent::kHover;
}

TEvent WithPoint(TEvent event, TPoint p) {
  event.x = p.x;
  event.y = p.y;
  return event;
}

// Calls the window operation of the event's type; false for types without one.
bool Dispatch(TWindow* window, const TEvent& e) {
  const TPoint p(e.x, e.y);
  switch (e.type) {
    case TEvent::kLeftDown: return window->OnMouseDown(p);
    case TEvent::kButton: return window->OnMouseButton(p, e.detail);
    case TEvent::kLeftUp: return window->OnMouseUp(p);
    case TEvent::kMouseMove: return window->OnMouseMove(p);
    case TEvent::kMouseLeave: return window->OnMouseLeave();
    case TEvent::kHover: return window->OnMouseHover(p);
    case TEvent::kKeyDown: return window->OnKeyDown(e.detail & 0xFF, e.modifiers);
    case TEvent::kKeyUp: return window->OnKeyUp(e.detail & 0xFF);
    case TEvent::kChar: return window->OnChar(e.detail & 0xFF);
    default: return false;
  }
}

}  // namespace

void TWindowManager::HandleEvent(const TEvent& event) {
  if (event.type == TEvent::kNothing) return;
  ProcessDeletions();
  // Windows destroyed while this event is handled are remembered until it ends.
  struct EventScope {
    TWindowManager* m;
    explicit EventScope(TWindowManager* manager) : m(manager) { ++m->mEventDepth; }
    ~EventScope() {
      if (--m->mEventDepth == 0) m->mGone.clear();
    }
  } scope(this);
  if (mModalStack.empty()) return;
  TWindow* top = mModalStack.front();
  if (!top) {
    if (mHost.postQuit) mHost.postQuit(0);
    return;
  }
  switch (event.type) {
    case TEvent::kIdle:
      if (auto* modal = dynamic_cast<TModalWindow*>(top)) modal->RunTasks(0);
      DeliverMessages();
      Frame();
      DeliverMessages();
      return;
    case TEvent::kPaint:
      Invalidate();
      DeliverMessages();
      Frame();
      DeliverMessages();
      return;
    case TEvent::kMouseLeave: {
      const std::vector<TWindow*> captured = mCapture;
      for (TWindow* w : captured)
        if (HasCapture(w) && !IsGone(w)) w->OnMouseLeave();
      DeliverMessages();
      return;
    }
    case TEvent::kKeyDown:
    case TEvent::kKeyUp:
    case TEvent::kChar:
      RouteEvent(mFocus ? mFocus : top, event, false);
      DeliverMessages();
      return;
    case TEvent::kActivate: return;
    default: break;
  }
  if (!IsMouseType(event.type)) {
    DeliverMessages();
    if (TWindow* now = GetTopModal()) RouteEvent(now, event, false);
    return;
  }

  const int mouseMode = mHost.mouseMode ? mHost.mouseMode() : 0;
  const bool relativeMove = event.type == TEvent::kMouseMove && mouseMode != 0;
  if (!mCapture.empty()) {
    // Handlers may take or release the capture during the walk: walk a copy
    // and skip every window that has left the list since.
    const std::vector<TWindow*> captured = mCapture;
    for (TWindow* w : captured) {
      if (!HasCapture(w)) continue;
      const TRect r = w->GetScreenRect();
      const bool outside = event.x < r.left || event.x >= r.right || event.y < r.top || event.y >= r.bottom;
      if (outside && mouseMode == 0) {
        w->OnMouseLeave();
        if (!HasCapture(w) || IsGone(w)) continue;
      }
      RouteEvent(w, relativeMove ? event : WithPoint(event, w->ScreenToLocal(TPoint(event.x, event.y))), false);
    }
    return;
  }
  if (event.type == TEvent::kMouseMove && mouseMode == 1) return;
  TWindow* w = top->FindWindowAt(top->ScreenToLocal(TPoint(event.x, event.y)), -1);
  if (!w) return;
  mHover = w;
  RouteEvent(w, WithPoint(event, w->ScreenToLocal(TPoint(event.x, event.y))), false);
  DeliverMessages();
}

void TWindowManager::RouteEvent(TWindow* window, const TEvent& original, bool focusDone) {
  if (!window) return;
  TEvent event = original;
  // Each step either stops or moves on to one other window, so a loop does.
  for (;;) {
    const bool handled = Dispatch(window, event);
    if (IsGone(window)) return;  // the handler destroyed it: the event ends here
    if (event.type == TEvent::kLeftDown && !focusDone) {
      for (TWindow* w = window; w; w = w->GetParent())
        if (w->HasFlag(TWindow::kFocusable)) {
          MoveFocus(w, mFocus);
          focusDone = true;
          break;
        }
      if (IsGone(window)) return;
    }
    if (handled) return;
    if (window->HasFlag(TWindow::kModalLayer)) {
      if (event.type == TEvent::kLeftUp) {
        QueueMessage(new TMessage(TMessage::kPressAnyKey, "mouse:up"));
      } else if (event.type == TEvent::kKeyDown) {
        QueueMessage(new TMessage(TMessage::kPressAnyKey, TString("raw:") + static_cast<char>(event.detail & 0xFF)));
      }
      return;
    }
    TWindow* parent = window->GetParent();
    if (!parent) return;
    const bool mouse = IsMouseType(event.type);
    TEvent copy = mouse ? WithPoint(event, window->ToParent(TPoint(event.x, event.y))) : event;
    const TPoint inParent(copy.x, copy.y);

    // The sibling underneath: older than the window, under the same point.
    const auto& siblings = parent->GetChildren();
    auto it = std::find(siblings.begin(), siblings.end(), window);
    TWindow* sibling = nullptr;
    if (it != siblings.end() && ++it != siblings.end()) {
      TWindow* s = parent->ChildAt(inParent, *it);
      if (s != parent) sibling = s;
    }
    if (sibling) {
      TWindow* target = sibling->FindWindowAt(sibling->FromParent(inParent), -1);
      const TPoint screen = parent->LocalToScreen(inParent);
      copy = WithPoint(copy, mouse ? target->ScreenToLocal(screen) : screen);
      window = target;
    } else {
      window = parent;
    }
    event = copy;
  }
}

void TWindowManager::CaptureMouse(TWindow* window) {
  if (window && !HasCapture(window)) mCapture.push_back(window);
}

void TWindowManager::ReleaseMouse(TWindow* window) {
  mCapture.erase(std::remove(mCapture.begin(), mCapture.end(), window), mCapture.end());
}

bool TWindowManager::HasCapture(const TWindow* window) const {
  return std::find(mCapture.begin(), mCapture.end(), window) != mCapture.end();
}

void TWindowManager::MoveFocus(TWindow* window, TWindow* previous) {
  mFocus = window;
  if (window) window->OnFocus(previous);
}
