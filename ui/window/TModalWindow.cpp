/*
 * Runs one modal layer: closing, the Enter key, focus, time and the record of which windows cover
 * it. Enter tries a default button first and otherwise sends a default-action message to the focus
 * window. A close message goes to the manager, which pops the stack. Covering reports come in from
 * descendants and change this window's own full-size flag, and SetFlags then reports upwards in
 * turn.
 */
#include "ui/window/TModalWindow.h"

#include "engine/render/TRenderer.h"
#include "ui/script/TWindowClassLinks.h"
#include "ui/window/TWindowManager.h"

namespace {

// The first visible default button, front to back, depth first.
TWindow* FindDefault(TWindow* window) {
  for (TWindow* child : window->GetChildren()) {
    if (WindowClassLinks().IsDefaultButton(child)) return child;
    if (TWindow* found = FindDefault(child)) return found;
  }
  return nullptr;
}

}  // namespace

// Set in mFlags directly, because SetFlags leaves the class byte alone.
TModalWindow::TModalWindow() : mTasks(std::make_unique<TTaskList>()) { mFlags |= kModalLayer | kFocusable; }

TModalWindow::~TModalWindow() {
  if (TWindowManager* manager = TWindowManager::Instance())
    manager->QueueMessage(new TMessage(TMessage::kModalClosed, FormatId()));
  // The tasks go first: the animations of the windows inside end here.
  mTasks.reset();
  mCovering.clear();
}

TClassId TModalWindow::ClassId() {
  static const char id = 0;
  return &id;
}

bool TModalWindow::OnAttach() {
  mClock.Start();
  return true;
}

void TModalWindow::PostCreate(const TWindowStyle* style) {
  // Fitted first, so that the base class can centre or align with a real size.
  FitToChildren();
  TWindow::PostCreate(style);
}

bool TModalWindow::OnMessage(TMessage* message) {
  if (message->type != TMessage::kCloseWindow) return false;
  // This window may be among those popped; it still exists afterwards, as PopModal only lists it
  // for deletion.
  if (TWindowManager* manager = TWindowManager::Instance()) manager->DoPopModal(message->text);
  return true;
}

bool TModalWindow::OnChar(int ch) {
  if (ch != 13) return false;
  DefaultAction();
  return true;
}

void TModalWindow::DefaultAction() {
  TWindowManager* manager = TWindowManager::Instance();
  if (!manager) return;
  // The default button's click takes the key only when its action closed its window.
  TWindow* button = FindDefault(this);
  if (button && WindowClassLinks().ClickButton(button)) return;
  // Read after the click, which may have moved the focus.
  TWindow* focus = manager->GetFocus();
  manager->DeliverTo(focus ? focus : this, new TMessage(TMessage::kDefaultAction, TString()));
}

void TModalWindow::OnFocus(TWindow* previous) {
  if (!mFocusChild) return;
  if (TWindowManager* manager = TWindowManager::Instance()) manager->MoveFocus(mFocusChild, previous);
}

void TModalWindow::RunTasks(int phase) {
  // Saved and restored, so a nested run doesn't clear the flag early; ~TWindow reads it before
  // deleting an animation task.
  const bool was = mRunningTasks;
  mRunningTasks = true;
  mTasks->Run(phase);
  mRunningTasks = was;
}

void TModalWindow::SetFocusChild(TWindow* window) {
  mFocusChild = window;
  TWindowManager* manager = TWindowManager::Instance();
  // If the focus is elsewhere the child is only remembered, and OnFocus passes the focus on later.
  if (manager && manager->GetFocus() == this) manager->MoveFocus(window, this);
}

void TModalWindow::RegisterCovering(TWindow* window, bool covers) {
  if (covers)
    mCovering.insert(window);
  else
    mCovering.erase(window);
  // A screen is full-size by its own nature and keeps the bit.
  const bool full = !mCovering.empty() || IsKindOf(TScreen::ClassId());
  SetFlags(full ? (mFlags | kFullSize) : (mFlags & ~kFullSize));
}

TScreen::TScreen() { mFlags |= kFullSize | kMarker; }

TClassId TScreen::ClassId() {
  static const char id = 0;
  return &id;
}

void TScreen::Draw() {
  TWindowManager* manager = TWindowManager::Instance();
  // A see-through screen beneath another modal window paints nothing.
  if (!mOpaque && !(manager && manager->GetTopModal() == this)) return;
  TRenderer* renderer = TRenderer::Instance();
  TRect view;
  renderer->GetViewport(view);
  if (view.right < view.left) std::swap(view.left, view.right);
  if (view.bottom < view.top) std::swap(view.top, view.bottom);
  renderer->FillRect(TRect(0, 0, view.right - view.left, view.bottom - view.top), mColor, nullptr);
}
