// The window-layout script runtime as the window manager sees it.
//
// The manager hands messages that no window took to DeliverMessage, keeps the
// creation stack on the current top modal window, forwards window-type
// registrations and the label-translation switch, and tells the runtime once
// when it is attached (so it can bind the manager's own script functions and
// join the engine's task list).
//
// This base is the form without scripts: it has no types, keeps no stack and
// deletes every message it is given. The runtime derives from it and overrides
// the virtual operations. Main thread only.
#pragma once

#include <cstdint>

#include "engine/core/TString.h"

class TLuaFunction;
class TMessage;
class TWindow;
class TWindowManager;

// Makes a new window of one class; its address is the class's identity.
using TWindowFactory = TWindow* (*)();

class TWindowScript {
 public:
  TWindowScript() = default;
  virtual ~TWindowScript() = default;
  TWindowScript(const TWindowScript&) = delete;
  TWindowScript& operator=(const TWindowScript&) = delete;

  // Called by TWindowManager::SetWindowScript after it stored the runtime.
  virtual void OnAttachManager(TWindowManager*) {}
  // Takes ownership of the message (may be null); the command stays the
  // caller's. True when the scripts received it.
  virtual bool DeliverMessage(TMessage* message, TLuaFunction* command);
  // The creation stack: emptied and given the window (null: left empty).
  virtual void ResetCreation(TWindow*) {}
  virtual void PushCreation(TWindow*) {}
  // Registers a window class under a script type name. False when refused.
  virtual bool RegisterWindowType(const TString&, TWindowFactory) { return false; }

  // The label-translation switch that text windows read; returns the previous value.
  uint8_t SetScriptFlag(uint8_t value) {
    const uint8_t previous = mScriptFlag;
    mScriptFlag = value;
    return previous;
  }
  uint8_t GetScriptFlag() const { return mScriptFlag; }

 private:
  uint8_t mScriptFlag = 0;
};
