/*
 * Lets scripts own window messages and carries them back through the engine's queue. PushMessage
 * wraps a message in a userdata, and every later access recognises it in Slot by comparing
 * metatables. RegisterMessageMetatable must therefore run first: without it new objects get no
 * metatable, hence no fields and no finaliser. TLuaMessageWrapper queues such an object with its
 * own copy of the fields.
 */
#include "ui/script/ScriptMessages.h"

#include <cstring>

#include "ui/script/StackGuard.h"

namespace {

constexpr char kMetatableName[] = "znMessageMetatable";

// The message slot of a message object, or null for any other value.
TMessage** Slot(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA || !lua_getmetatable(L, index)) return nullptr;
  lua_pushstring(L, kMetatableName);
  lua_gettable(L, LUA_REGISTRYINDEX);
  const bool ours = lua_rawequal(L, -1, -2) != 0;
  // Popped before `index` is used again: ToMessage may get -1, which would otherwise name the
  // registry's metatable.
  lua_pop(L, 2);
  return ours ? static_cast<TMessage**>(lua_touserdata(L, index)) : nullptr;
}

// The slot is cleared before the delete, so any later look at this object finds no message.
int MessageGc(lua_State* L) {
  if (TMessage** slot = Slot(L, 1)) {
    TMessage* message = *slot;
    *slot = nullptr;
    delete message;
  }
  return 0;
}

int MessageIndex(lua_State* L) {
  const TMessage* message = ToMessage(L, 1);
  // The type check comes before lua_tostring, which would turn a number key into a string in
  // place. Returning no results reads as nil in the script.
  if (!message || lua_type(L, 2) != LUA_TSTRING) return 0;
  const char* key = lua_tostring(L, 2);
  if (std::strcmp(key, "type") == 0) {
    lua_pushnumber(L, message->type);
    return 1;
  }
  if (std::strcmp(key, "name") == 0) {
    lua_pushstring(L, message->text.CStr());
    return 1;
  }
  lua_pushnil(L);
  return 1;
}

// Only the address matters: it serves as the class id.
const char kWrapperClass = 0;

}  // namespace

void RegisterMessageMetatable(lua_State* L) {
  TStackGuard guard(L);
  lua_pushstring(L, kMetatableName);
  lua_newtable(L);
  lua_pushliteral(L, "__gc");
  lua_pushcfunction(L, MessageGc);
  lua_settable(L, -3);
  lua_pushliteral(L, "__index");
  lua_pushcfunction(L, MessageIndex);
  lua_settable(L, -3);
  // Scripts calling getmetatable get this false, and setmetatable fails; the C call in Slot
  // ignores the field.
  lua_pushliteral(L, "__metatable");
  lua_pushboolean(L, 0);
  lua_settable(L, -3);
  lua_settable(L, LUA_REGISTRYINDEX);
}

void PushMessage(lua_State* L, TMessage* message) {
  if (!message) {
    lua_pushnil(L);
    return;
  }
  // The script never needs the target, and the window may be gone by the
  // time the script posts the message again.
  message->target = nullptr;
  auto** slot = static_cast<TMessage**>(lua_newuserdata(L, sizeof(TMessage*)));
  *slot = message;
  lua_pushstring(L, kMetatableName);
  lua_gettable(L, LUA_REGISTRYINDEX);
  // Attached only after the slot is filled, so the finaliser cannot meet an uninitialised pointer.
  lua_setmetatable(L, -2);
}

TMessage* ToMessage(lua_State* L, int index) {
  TMessage** slot = Slot(L, index);
  return slot ? *slot : nullptr;
}

// The object still owns the result, so callers must not delete it.
TMessage* TLuaMessage::GetMessage() const {
  Push();
  TMessage* message = ToMessage(mState, -1);
  lua_pop(mState, 1);
  return message;
}

TClassId TLuaMessageWrapper::ClassId() {
  return &kWrapperClass;
}

// If the object holds no message, type 0 and the empty text stay.
TLuaMessageWrapper::TLuaMessageWrapper(lua_State* state) : TMessage(0, TString()), mObject(state) {
  if (const TMessage* message = mObject.GetMessage()) {
    type = message->type;
    text = message->text;
    target = message->target;
  }
}

TMessage* TLuaMessageWrapper::GetCarriedMessage() {
  TMessage* message = mObject.GetMessage();
  if (!message) return this;
  message->target = target;
  return message;
}

void TLuaMessageWrapper::PushObject() {
  // GetCarriedMessage may have set a target on the object's message; it is dropped before scripts
  // can keep the object longer than the window lives.
  if (TMessage* message = mObject.GetMessage()) message->target = nullptr;
  mObject.Push();
}
