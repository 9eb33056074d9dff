#include "ui/script/TWindowStyle.h"

#include "engine/core/Log.h"
#include "script/lua.h"
#include "ui/script/LuaWrappers.h"
#include "ui/script/TScript.h"

namespace {

// Looks `key` up in the value on top of the stack (a table, or else the
// globals), then along the fallback chain: from the outer level the current
// default style, from inner levels the table's `parent`. On success the
// found value replaces the searched value; on failure the searched value is
// popped.
bool Lookup(lua_State* L, const char* key, int level) {
  lua_pushstring(L, key);
  lua_gettable(L, lua_istable(L, -2) ? -2 : LUA_GLOBALSINDEX);
  if (!lua_isnil(L, -1)) {
    lua_remove(L, -2);
    return true;
  }
  lua_pop(L, 1);
  if (level >= TWindowStyle::kMaxChain) {
    lua_pop(L, 1);
    return false;
  }
  if (level == 0) {
    lua_pushliteral(L, "gCurrentDefaultStyle");
    lua_gettable(L, LUA_GLOBALSINDEX);
  } else {
    lua_pushliteral(L, "parent");
    lua_gettable(L, -2);
  }
  lua_remove(L, -2);
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  return Lookup(L, key, level + 1);
}

// Reads the value on top as a flag and pops it.
bool PopBool(lua_State* L) {
  bool value = false;
  switch (lua_type(L, -1)) {
    case LUA_TNIL:
      break;
    case LUA_TBOOLEAN:
      value = lua_toboolean(L, -1) != 0;
      break;
    case LUA_TNUMBER:
      value = lua_tonumber(L, -1) != 0;
      break;
    case LUA_TSTRING:
      LogMessage("PopBool used on lua string %s", lua_tostring(L, -1));
      break;
    default:
      LogMessage("PopBool used on a type that isn't a number, a boolean, or nil. (type: %d)",
                 lua_type(L, -1));
      break;
  }
  lua_pop(L, 1);
  return value;
}

}  // namespace

bool TWindowStyle::Find(const char* key) const {
  if (!mTable) return false;
  mTable->Push();
  return Lookup(mTable->GetState(), key, 0);
}

double TWindowStyle::GetNumber(const char* key, double fallback) const {
  if (!Find(key)) return fallback;
  lua_State* L = mTable->GetState();
  const double value = lua_tonumber(L, -1);
  lua_pop(L, 1);
  return value;
}

TString TWindowStyle::GetString(const char* key, const TString& fallback) const {
  if (!Find(key)) return fallback;
  lua_State* L = mTable->GetState();
  TString value = ScriptToString(L, -1);
  lua_pop(L, 1);
  return value;
}

bool TWindowStyle::GetBool(const char* key, bool fallback) const {
  if (!Find(key)) return fallback;
  return PopBool(mTable->GetState());
}

TLuaTable* TWindowStyle::GetTable(const char* key) const {
  if (!Find(key)) return nullptr;
  return new TLuaTable(mTable->GetState());
}

TLuaFunction* TWindowStyle::GetFunction(const char* key) const {
  if (!Find(key)) return nullptr;
  return new TLuaFunction(mTable->GetState());
}
