// Argument checks, errors, metatable helpers and list sizes of the auxiliary
// library.
#include <cstdarg>
#include <cstring>

#include "script/lauxlib.h"

namespace {

// Registry integer key of the weak table that keeps list sizes.
constexpr int kSizeTableKey = 2;

// Turns a stack-relative index into one that later pushes do not shift: with five values on the
// stack, -1 becomes 5. Positive and pseudo-indices pass through.
int AbsIndex(lua_State* L, int i) {
  return (i > 0 || i <= LUA_REGISTRYINDEX) ? i : lua_gettop(L) + i + 1;
}

[[noreturn]] void TagError(lua_State* L, int narg, int tag) {
  luaL_typerror(L, narg, lua_typename(L, tag));
}

}  // namespace

// Expects nup upvalues on top of the stack and, when libname is null, the target table right below
// them. Ends with the upvalues popped and the table on top.
void luaL_openlib(lua_State* L, const char* libname, const luaL_reg* list, int nup) {
  if (libname) {
    lua_pushstring(L, libname);
    lua_gettable(L, LUA_GLOBALSINDEX);
    if (lua_isnil(L, -1)) {
      lua_pop(L, 1);
      lua_newtable(L);
      lua_pushstring(L, libname);
      lua_pushvalue(L, -2);
      lua_settable(L, LUA_GLOBALSINDEX);
    }
    lua_insert(L, -(nup + 1));
  }
  for (; list->name; list++) {
    lua_pushstring(L, list->name);
    // The index stays fixed while the stack grows, so the upvalues are copied in order: with nup 2
    // the stack is table, u1, u2, name, where -3 is u1 and, after one push, u2.
    for (int i = 0; i < nup; i++) lua_pushvalue(L, -(nup + 1));
    lua_pushcclosure(L, list->func, nup);
    lua_settable(L, -(nup + 3));
  }
  lua_pop(L, nup);
}

// On success just the field is added to the stack; on 0 the stack is as it was.
int luaL_getmetafield(lua_State* L, int obj, const char* event) {
  if (!lua_getmetatable(L, obj)) return 0;
  lua_pushstring(L, event);
  lua_rawget(L, -2);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 2);
    return 0;
  }
  lua_remove(L, -2);
  return 1;
}

int luaL_callmeta(lua_State* L, int obj, const char* event) {
  // The lookup pushes the handler, so a relative index such as -1 would then point at the handler
  // instead of the object.
  obj = AbsIndex(L, obj);
  if (!luaL_getmetafield(L, obj, event)) return 0;
  lua_pushvalue(L, obj);
  lua_call(L, 1, 1);
  return 1;
}

int luaL_argerror(lua_State* L, int narg, const char* extramsg) {
  lua_Debug ar;
  if (!lua_getstack(L, 0, &ar)) luaL_error(L, "bad argument #%d (%s)", narg, extramsg);
  lua_getinfo(L, "n", &ar);
  if (ar.namewhat && std::strcmp(ar.namewhat, "method") == 0) {
    // A method call passes self as argument 1, so argument 3 is reported as #2 and argument 1 as a
    // bad self.
    narg--;
    if (narg == 0) luaL_error(L, "calling `%s' on bad self (%s)", ar.name ? ar.name : "?", extramsg);
  }
  luaL_error(L, "bad argument #%d to `%s' (%s)", narg, ar.name ? ar.name : "?", extramsg);
}

int luaL_typerror(lua_State* L, int narg, const char* tname) {
  const char* msg = lua_pushfstring(L, "%s expected, got %s", tname, lua_typename(L, lua_type(L, narg)));
  luaL_argerror(L, narg, msg);
}

void luaL_checkstack(lua_State* L, int space, const char* mes) {
  if (!lua_checkstack(L, space)) luaL_error(L, "stack overflow (%s)", mes);
}

void luaL_checktype(lua_State* L, int narg, int t) {
  if (lua_type(L, narg) != t) TagError(L, narg, t);
}

void luaL_checkany(lua_State* L, int narg) {
  if (lua_type(L, narg) == LUA_TNONE) luaL_argerror(L, narg, "value expected");
}

const char* luaL_checklstring(lua_State* L, int narg, size_t* len) {
  const char* s = lua_tostring(L, narg);
  if (!s) TagError(L, narg, LUA_TSTRING);
  if (len) *len = lua_strlen(L, narg);
  return s;
}

const char* luaL_optlstring(lua_State* L, int narg, const char* def, size_t* len) {
  if (lua_isnoneornil(L, narg)) {
    if (len) *len = def ? std::strlen(def) : 0;
    return def;
  }
  return luaL_checklstring(L, narg, len);
}

const lua_WChar* luaL_checklwstring(lua_State* L, int narg, size_t* len) {
  const lua_WChar* s = lua_towstring(L, narg);
  if (!s) TagError(L, narg, LUA_TWSTRING);
  if (len) *len = lua_strlen(L, narg);
  return s;
}

lua_Number luaL_checknumber(lua_State* L, int narg) {
  const lua_Number d = lua_tonumber(L, narg);
  // Zero is also what a failed conversion yields, so the type is checked only then, and a real 0
  // passes.
  if (d == 0 && !lua_isnumber(L, narg)) TagError(L, narg, LUA_TNUMBER);
  return d;
}

lua_Number luaL_optnumber(lua_State* L, int narg, lua_Number def) {
  return lua_isnoneornil(L, narg) ? def : luaL_checknumber(L, narg);
}

// Pushes exactly one string on either path, empty when no line is known; luaL_error counts on that
// when it joins two values.
void luaL_where(lua_State* L, int level) {
  lua_Debug ar;
  if (lua_getstack(L, level, &ar)) {
    lua_getinfo(L, "Sl", &ar);
    if (ar.currentline > 0) {
      lua_pushfstring(L, "%s:%d: ", ar.short_src, ar.currentline);
      return;
    }
  }
  lua_pushliteral(L, "");
}

int luaL_error(lua_State* L, const char* fmt, ...) {
  va_list argp;
  va_start(argp, fmt);
  luaL_where(L, 1);
  lua_pushvfstring(L, fmt, argp);
  va_end(argp);
  lua_concat(L, 2);
  lua_error(L);
}

// ---------------------------------------------------------------- list sizes

namespace {

// Pushes the field "n" of table t when it is a number; returns whether it did.
bool PushNField(lua_State* L, int t) {
  // The key is pushed before t is used, so t must not be relative to the top.
  lua_pushliteral(L, "n");
  lua_rawget(L, t);
  if (lua_type(L, -1) == LUA_TNUMBER) return true;
  lua_pop(L, 1);
  return false;
}

// Pushes the registry's size table, making it (weak-keyed) on first use.
void PushSizeTable(lua_State* L) {
  lua_rawgeti(L, LUA_REGISTRYINDEX, kSizeTableKey);
  if (lua_istable(L, -1)) return;
  lua_pop(L, 1);
  lua_newtable(L);
  // Weak keys let a list be collected although its size is recorded here.
  lua_newtable(L);
  lua_pushliteral(L, "__mode");
  lua_pushliteral(L, "k");
  lua_rawset(L, -3);
  lua_setmetatable(L, -2);
  // lua_rawseti pops the value it stores, so a copy goes in and the table itself stays on top for
  // the caller.
  lua_pushvalue(L, -1);
  lua_rawseti(L, LUA_REGISTRYINDEX, kSizeTableKey);
}

}  // namespace

// A numeric field n is updated in place because luaL_getn looks there first; a size put in the
// registry's table would be hidden behind it.
void luaL_setn(lua_State* L, int t, int n) {
  t = AbsIndex(L, t);
  if (PushNField(L, t)) {
    lua_pop(L, 1);
    lua_pushliteral(L, "n");
    lua_pushnumber(L, n);
    lua_rawset(L, t);
    return;
  }
  PushSizeTable(L);
  lua_pushvalue(L, t);
  lua_pushnumber(L, n);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

// Tries a numeric field n, then the recorded size, then counts up to the first nil: a list holding
// 1, 2, nil, 4 with nothing recorded gives 2. A recorded size wins even when the elements have
// changed since.
int luaL_getn(lua_State* L, int t) {
  t = AbsIndex(L, t);
  if (PushNField(L, t)) {
    const int n = script::TruncateToInt32OrZero(lua_tonumber(L, -1));
    lua_pop(L, 1);
    return n;
  }
  PushSizeTable(L);
  lua_pushvalue(L, t);
  lua_rawget(L, -2);
  if (lua_type(L, -1) == LUA_TNUMBER) {
    const int n = script::TruncateToInt32OrZero(lua_tonumber(L, -1));
    lua_pop(L, 2);
    return n;
  }
  lua_pop(L, 2);
  int n = 0;
  for (;; n++) {
    lua_rawgeti(L, t, n + 1);
    const bool absent = lua_isnil(L, -1);
    lua_pop(L, 1);
    if (absent) break;
  }
  return n;
}
