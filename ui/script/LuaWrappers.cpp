/*
 * Parks script values in the registry and fetches them back onto the stack whenever the engine
 * calls or reads them. Calls and field reads start with Push and check the type before use. The
 * field readers share PushField, which leaves a value only when it answers true, so they pop after
 * success and never after failure.
 */
#include "ui/script/LuaWrappers.h"

#include "script/lauxlib.h"
#include "ui/script/StackGuard.h"
#include "ui/script/TScript.h"

TLuaObjectWrapper::TLuaObjectWrapper(lua_State* state) : mState(state) {
  // lua_settable wants the key below the value, so the key is pushed and then slid under the value
  // already there.
  lua_pushlightuserdata(mState, this);
  lua_insert(mState, -2);
  lua_settable(mState, LUA_REGISTRYINDEX);
}

TLuaObjectWrapper::~TLuaObjectWrapper() {
  lua_pushlightuserdata(mState, this);
  lua_pushnil(mState);
  lua_settable(mState, LUA_REGISTRYINDEX);
}

void TLuaObjectWrapper::Push() const {
  lua_pushlightuserdata(mState, const_cast<TLuaObjectWrapper*>(this));
  lua_gettable(mState, LUA_REGISTRYINDEX);
}

int TLuaFunction::Call() {
  Push();
  if (!lua_isfunction(mState, -1)) {
    lua_pop(mState, 1);
    return 0;
  }
  lua_pushliteral(mState, "_ALERT");
  lua_gettable(mState, LUA_GLOBALSINDEX);
  // An absolute index, because lua_pcall pops the function. With 5 values before the call, the
  // function sits at 6 and `_ALERT` at 7; the insert swaps them, the result lands at 7, and
  // removing 6 leaves it on top.
  const int handler = lua_gettop(mState) - 1;
  lua_insert(mState, handler);
  const int status = lua_pcall(mState, 0, 1, handler);
  lua_remove(mState, handler);
  return status;
}

bool TLuaTable::PushField(double key) const {
  Push();
  if (!lua_istable(mState, -1)) {
    lua_pop(mState, 1);
    return false;
  }
  lua_pushnumber(mState, key);
  lua_gettable(mState, -2);
  lua_remove(mState, -2);
  if (lua_isnil(mState, -1)) {
    lua_pop(mState, 1);
    return false;
  }
  return true;
}

TString TLuaTable::GetString(double key, const TString& fallback) const {
  if (!PushField(key)) return fallback;
  TString value = ScriptToString(mState, -1);
  lua_pop(mState, 1);
  return value;
}

// The fallback covers only a missing field: a value that does not convert reads as 0, and the
// string "12" as 12.
double TLuaTable::GetNumber(double key, double fallback) const {
  if (!PushField(key)) return fallback;
  const double value = lua_tonumber(mState, -1);
  lua_pop(mState, 1);
  return value;
}

TLuaTable* TLuaTable::GetTable(double key) const {
  if (!PushField(key)) return nullptr;
  if (!lua_istable(mState, -1)) {
    lua_pop(mState, 1);
    return nullptr;
  }
  // The constructor pops the field, which balances the stack.
  return new TLuaTable(mState);
}

// With a fallback of (0, 0, 0, 1), the field {1, 0.5} gives (1, 0.5, 0, 1).
TColor TLuaTable::GetColor(double key, const TColor& fallback) const {
  TLuaTable* inner = GetTable(key);
  if (!inner) return fallback;
  const TColor color(static_cast<float>(inner->GetNumber(1, fallback.r)),
                     static_cast<float>(inner->GetNumber(2, fallback.g)),
                     static_cast<float>(inner->GetNumber(3, fallback.b)),
                     static_cast<float>(inner->GetNumber(4, fallback.a)));
  delete inner;
  return color;
}

TLuaTable* TLuaTable::TableArgument(lua_State* state, int index) {
  // Script errors do not return here, so both checks come before the allocation.
  luaL_checktype(state, index, LUA_TTABLE);
  TScript* script = TScript::FromState(state);
  if (!script) luaL_error(state, "no script host for a table argument");
  // The constructor pops what it wraps; the copy keeps the argument in its place.
  lua_pushvalue(state, index);
  auto* table = new TLuaTable(state);
  script->AddTemporary(table);
  return table;
}
