// The message queue and delivery: a message goes to its target (or the focus
// window, or the top modal window), bubbles up to a modal window, is offered
// to that window's focus child, and ends with the layout scripts.
#include "ui/window/TMessage.h"
#include "ui/window/TModalWindow.h"
#include "ui/window/TWindowManager.h"

void TWindowManager::QueueMessage(TMessage* message) {
  if (message) mQueue.push_back(message);
}

void TWindowManager::DeliverMessages() {
  // Messages queued by a handler are delivered in this same call, so a script
  // that answers each message with a new one keeps this loop busy for ever;
  // the program's end is looked for between deliveries, and the messages
  // left wait in the queue.
  while (!mQueue.empty()) {
    if (mHost.quitPending && mHost.quitPending()) return;
    TMessage* message = mQueue.front();
    mQueue.pop_front();
    DeliverOne(message);
  }
}

void TWindowManager::DeliverOne(TMessage* message) {
  if (message->type == TMessage::kQuitNow) {
    delete message;
    if (mHost.postQuit) mHost.postQuit(0);
    return;
  }
  TWindow* target = message->target;
  if (!target) target = mFocus;
  if (!target) target = GetTopModal();
  if (!target) {
    delete message;
    return;
  }
  DeliverTo(target, message);
}

void TWindowManager::DeliverTo(TWindow* window, TMessage* message) {
  if (!message) return;
  TWindow* w = window;
  for (; w; w = w->GetParent()) {
    if (w->OnMessage(message)) {
      delete message;
      return;
    }
    // A handler that destroyed its own window ends the climb; the message
    // goes to the scripts as nothing took it.
    if (IsGone(w)) {
      PassToScript(message, nullptr);
      return;
    }
    if (w->HasFlag(TWindow::kModalLayer)) break;
  }
  if (!w) {
    delete message;
    return;
  }
  auto* modal = dynamic_cast<TModalWindow*>(w);
  if (TWindow* child = modal ? modal->GetFocusChild() : nullptr) {
    if (child->OnMessage(message->GetCarriedMessage())) {
      delete message;
      return;
    }
  }
  PassToScript(message, nullptr);
}

void TWindowManager::PassToScript(TMessage* message, TLuaFunction* command) {
  if (mScript)
    mScript->DeliverMessage(message, command);
  else
    delete message;
}
