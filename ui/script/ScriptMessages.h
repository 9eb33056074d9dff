// Window messages as script values.
//
// A message object is a userdata holding one TMessage pointer, with the
// metatable kept in the registry under "znMessageMetatable": `msg.type` and
// `msg.name` read the message, any other key is nil, and collection deletes
// the message. The metatable is hidden from scripts (`__metatable`), so the
// finaliser cannot be called by hand; a value that holds no message (its
// pointer cleared, or a userdata of another kind) reads as no message in
// every message function.
#pragma once

#include "script/lua.h"
#include "ui/script/LuaWrappers.h"
#include "ui/window/TMessage.h"

// Builds the message metatable and stores it in the registry.
void RegisterMessageMetatable(lua_State* state);
// Pushes a new message object that owns `message`; nil for null.
void PushMessage(lua_State* state, TMessage* message);
// The message held by the message object at `index`; null for anything else.
TMessage* ToMessage(lua_State* state, int index);

// Holds a message object in the registry.
class TLuaMessage : public TLuaObjectWrapper {
 public:
  explicit TLuaMessage(lua_State* state) : TLuaObjectWrapper(state) {}
  // The message the wrapped object holds (null when none).
  TMessage* GetMessage() const;
};

// A message a script posted, routed through the window manager's queue. It
// copies the type, text and target of the script's message object and keeps
// that object alive; when it reaches the scripts they receive that very
// object. The wrapper's target is the one the manager keeps up to date (a
// window handed to deferred deletion clears it); the object's own target is
// never read.
class TLuaMessageWrapper : public TMessage {
 public:
  // Takes the message object on top of the stack (popped).
  explicit TLuaMessageWrapper(lua_State* state);
  ~TLuaMessageWrapper() override = default;

  static TClassId ClassId();
  const char* GetClassName() const override { return "TLuaMessageWrapper"; }
  bool IsKindOf(TClassId id) const override { return id == ClassId() || TMessage::IsKindOf(id); }
  // The object's message, given this wrapper's current target.
  TMessage* GetCarriedMessage() override;

  // Pushes the script's message object for delivery to the scripts (its
  // message keeps no target from here on).
  void PushObject();
  bool HoldsMessage() const { return mObject.GetMessage() != nullptr; }

 private:
  TLuaMessage mObject;
};
