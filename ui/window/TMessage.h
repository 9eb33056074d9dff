// The window system's one message object: a type, a text argument and an
// optional target window. Senders create messages on the heap; from
// TWindowManager::QueueMessage on the manager's queue owns them, and delivery
// deletes them or hands them to the layout-script runtime.
#pragma once

#include <cstdint>

#include "engine/core/TString.h"

class TWindow;

// Identity of a class that can be asked IsKindOf: distinct per class. Window
// classes use the address of their factory; other classes the address of a
// static object of their own.
using TClassId = const void*;

class TMessage {
 public:
  // The types the engine itself creates or reads.
  enum Type : int32_t {
    kCloseWindow = 1,    // text: the modal window's name or identity string
    kDefaultAction = 2,  // Enter in a modal window
    kButtonPress = 3,    // text: the button's name
    kPressAnyKey = 4,    // "mouse:up" or "raw:" plus a character
    kQuitNow = 5,        // the manager posts the platform quit at delivery
    kModalClosed = 6,    // text: the identity string of the destroyed modal window
    kEditChanged = 7,    // text: the edit window's name
    kScriptAction = 8,   // "LuaAction:" plus the button's name; never queued
  };

  TMessage(int32_t type, const TString& text, TWindow* target = nullptr)
      : type(type), text(text), target(target) {}
  virtual ~TMessage() = default;
  TMessage(const TMessage&) = delete;
  TMessage& operator=(const TMessage&) = delete;

  virtual const char* GetClassName() const { return "TMessage"; }
  virtual bool IsKindOf(TClassId id) const { return id == ClassId(); }
  // The message a window is offered when this one reaches a modal window's
  // focus child: itself, or for a wrapper of a script's message object the
  // message that object holds.
  virtual TMessage* GetCarriedMessage() { return this; }

  static TClassId ClassId();

  int32_t type;
  TString text;
  TWindow* target;  // not owned; null: the manager picks the receiver
};
