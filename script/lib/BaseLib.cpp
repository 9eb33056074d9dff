// The base library: global functions, `_G`, `_VERSION`, `_LOADED`, `newproxy`
// and the per-type metatables published in the registry.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "script/aux/ScriptFiles.h"
#include "script/lauxlib.h"
#include "script/lib/LibUtil.h"
#include "script/lualib.h"

namespace {

// Writes wide text to standard output as UTF-8, up to the first zero unit
// (print writes texts as C strings).
void PutWide(const lua_WChar* s, size_t n) {
  std::string out;
  size_t len = 0;
  while (len < n && s[len] != 0) ++len;
  AppendUtf8(out, s, len);
  std::fwrite(out.data(), 1, out.size(), stdout);
}

// Both converters are looked up in the globals on each call, so a script that replaces tostring or
// towstring changes what print shows. They sit above the n arguments for the whole loop.
int luaB_print(lua_State* L) {
  const int n = lua_gettop(L);
  lua_pushliteral(L, "tostring");
  lua_rawget(L, LUA_GLOBALSINDEX);
  lua_pushliteral(L, "towstring");
  lua_rawget(L, LUA_GLOBALSINDEX);
  for (int i = 1; i <= n; i++) {
    const bool wide = lua_iswstring(L, i);
    lua_pushvalue(L, wide ? -1 : -2);
    lua_pushvalue(L, i);
    lua_call(L, 1, 1);
    if (i > 1) std::fputc('\t', stdout);
    if (wide && lua_iswstring(L, -1)) {
      PutWide(lua_towstring(L, -1), lua_strlen(L, -1));
    } else {
      const int t = lua_type(L, -1);
      // A number passes, as lua_tostring can convert it. A plain string passes only when the
      // argument was not wide.
      if (t != (wide ? LUA_TNUMBER : LUA_TSTRING) && t != LUA_TNUMBER)
        luaL_error(L, "`tostring' must return a string to `print'");
      std::fputs(lua_tostring(L, -1), stdout);  // up to the first zero byte
    }
    lua_pop(L, 1);
  }
  std::fputc('\n', stdout);
  return 0;
}

// Failure to parse falls through to the nil at the end; a missing argument or a base outside 2 to
// 36 raises instead.
int luaB_tonumber(lua_State* L) {
  const int base = luaL_optint(L, 2, 10);
  if (base == 10) {
    luaL_checkany(L, 1);
    if (lua_isnumber(L, 1)) {
      lua_pushnumber(L, lua_tonumber(L, 1));
      return 1;
    }
  } else {
    luaL_argcheck(L, 2 <= base && base <= 36, 2, "base out of range");
    std::string text;
    if (lua_iswstring(L, 1)) {
      const lua_WChar* w = lua_towstring(L, 1);
      const size_t n = lua_strlen(L, 1);
      if (n < 100)
        for (size_t i = 0; i < n; ++i) text.push_back(static_cast<char>(w[i] & 0xFF));
    } else {
      text = luaL_checkstring(L, 1);
    }
    const char* s = text.c_str();
    char* end;
    const unsigned long value = std::strtoul(s, &end, base);
    // end == s means no digit was read. Trailing spaces are skipped, anything else gives nil: in
    // base 16 "ff " is 255, while "fg" stops at the g and fails.
    if (!text.empty() && end != s) {
      while (IsSpace(*end)) end++;
      if (*end == '\0') {
        // Keeps the low 32 bits whatever the width of unsigned long, so "-1" gives 4294967295.
        lua_pushnumber(L, static_cast<lua_Number>(static_cast<uint32_t>(value)));
        return 1;
      }
    }
  }
  lua_pushnil(L);
  return 1;
}

int luaB_error(lua_State* L) {
  const int level = luaL_optint(L, 2, 1);
  lua_settop(L, 1);
  // Only strings and numbers get a position in front; a table, or any value with level 0 or less,
  // is raised as it is.
  if (lua_isstring(L, 1) && level > 0) {
    luaL_where(L, level);
    lua_pushvalue(L, 1);
    lua_concat(L, 2);
  }
  lua_error(L);
}

int luaB_getmetatable(lua_State* L) {
  luaL_checkany(L, 1);
  if (!lua_getmetatable(L, 1)) {
    lua_pushnil(L);
    return 1;
  }
  // Pushes the __metatable field over the metatable when it is set, so the single result is that
  // field or else the metatable itself.
  luaL_getmetafield(L, 1, "__metatable");
  return 1;
}

int luaB_setmetatable(lua_State* L) {
  // An absent argument has neither type, so setmetatable(t) raises, while an explicit nil removes
  // the metatable.
  const int t = lua_type(L, 2);
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_argcheck(L, t == LUA_TNIL || t == LUA_TTABLE, 2, "nil or table expected");
  if (luaL_getmetafield(L, 1, "__metatable")) luaL_error(L, "cannot change a protected metatable");
  lua_settop(L, 2);
  lua_setmetatable(L, 1);
  return 1;
}

// Pushes the function argument 1 names: the function itself or the one
// running at that call level.
void PushFunctionArg(lua_State* L) {
  if (lua_isfunction(L, 1)) {
    lua_pushvalue(L, 1);
    return;
  }
  lua_Debug ar;
  // Level 0 is the library function itself and 1, the default, its caller.
  const int level = luaL_optint(L, 1, 1);
  luaL_argcheck(L, level >= 0, 1, "level must be non-negative");
  if (lua_getstack(L, level, &ar) == 0) luaL_argerror(L, 1, "invalid level");
  lua_getinfo(L, "f", &ar);
  if (lua_isnil(L, -1)) luaL_error(L, "no function environment for tail call at level %d", level);
}

// Pushes the environment of the function on the top and its "__fenv" field;
// true when that field is set.
bool PushEnvironment(lua_State* L) {
  // C functions carry no environment of their own here, so the global table stands in.
  if (lua_iscfunction(L, -1))
    lua_pushvalue(L, LUA_GLOBALSINDEX);
  else
    lua_getfenv(L, -1);
  lua_pushliteral(L, "__fenv");
  lua_rawget(L, -2);
  return !lua_isnil(L, -1);
}

int luaB_getfenv(lua_State* L) {
  PushFunctionArg(L);
  // When __fenv is set it is returned in place of the environment; otherwise its nil is popped to
  // uncover the environment.
  if (!PushEnvironment(L)) lua_pop(L, 1);
  return 1;
}

int luaB_setfenv(lua_State* L) {
  luaL_checktype(L, 2, LUA_TTABLE);
  PushFunctionArg(L);
  if (PushEnvironment(L)) luaL_error(L, "`setfenv' cannot change a protected environment");
  // Removes the environment and the nil field, so that after the next push the function is at -2
  // and the new table on the top.
  lua_pop(L, 2);
  lua_pushvalue(L, 2);
  // Level 0 swaps the running thread's global table instead of a function's environment.
  if (lua_type(L, 1) == LUA_TNUMBER && lua_tonumber(L, 1) == 0)
    lua_replace(L, LUA_GLOBALSINDEX);
  else if (lua_iscfunction(L, -2) || lua_setfenv(L, -2) == 0)
    luaL_error(L, "`setfenv' cannot change environment of given function");
  return 0;
}

int luaB_rawequal(lua_State* L) {
  luaL_checkany(L, 1);
  luaL_checkany(L, 2);
  lua_pushboolean(L, lua_rawequal(L, 1, 2));
  return 1;
}

int luaB_rawget(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_checkany(L, 2);
  lua_rawget(L, 1);
  return 1;
}

int luaB_rawset(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  luaL_checkany(L, 2);
  luaL_checkany(L, 3);
  lua_rawset(L, 1);
  return 1;
}

int luaB_gcinfo(lua_State* L) {
  lua_pushnumber(L, lua_getgccount(L));
  lua_pushnumber(L, lua_getgcthreshold(L));
  return 2;
}

int luaB_collectgarbage(lua_State* L) {
  lua_setgcthreshold(L, luaL_optint(L, 1, 0));
  return 0;
}

int luaB_type(lua_State* L) {
  luaL_checkany(L, 1);
  lua_pushstring(L, lua_typename(L, lua_type(L, 1)));
  return 1;
}

int luaB_next(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_settop(L, 2);
  if (lua_next(L, 1)) return 2;
  lua_pushnil(L);
  return 1;
}

int luaB_pairs(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  lua_pushliteral(L, "next");
  lua_rawget(L, LUA_GLOBALSINDEX);
  lua_pushvalue(L, 1);
  lua_pushnil(L);
  return 3;
}

// One function plays two parts. With only a table it returns itself, the table and 0; the loop
// then calls it with the table and the last index. The argument count tells them apart, so an
// explicit 0 is a step, not a start.
int luaB_ipairs(lua_State* L) {
  const lua_Number i = lua_tonumber(L, 2);
  luaL_checktype(L, 1, LUA_TTABLE);
  if (i == 0 && lua_isnone(L, 2)) {  // the loop's start: hand out the iterator
    lua_pushliteral(L, "ipairs");
    lua_rawget(L, LUA_GLOBALSINDEX);
    lua_pushvalue(L, 1);
    lua_pushnumber(L, 0);
    return 3;
  }
  // From 0 the step returns 1 and t[1]. The first nil element returns no values, which ends the
  // loop.
  const int next = script::TruncateToInt32OrZero(i) + 1;
  lua_pushnumber(L, next);
  lua_rawgeti(L, 1, next);
  return lua_isnil(L, -1) ? 0 : 2;
}

// Leaves the loaded function, or nil and the message.
int LoadResult(lua_State* L, int status) {
  // On failure the loader has left a message on the top; nil goes beneath it.
  if (status == 0) return 1;
  lua_pushnil(L);
  lua_insert(L, -2);
  return 2;
}

int luaB_loadstring(lua_State* L) {
  size_t l;
  const char* s = luaL_checklstring(L, 1, &l);
  const char* chunkname = luaL_optstring(L, 2, s);
  // Compiled chunks come only from the engine's own files.
  if (l > 0 && s[0] == 27) {
    lua_pushnil(L);
    lua_pushliteral(L, "loadstring cannot load compiled chunks");
    return 2;
  }
  return LoadResult(L, luaL_loadbuffer(L, s, l, chunkname));
}

int luaB_loadfile(lua_State* L) {
  return LoadResult(L, LoadScriptFile(L, luaL_checkstring(L, 1)));
}

int luaB_dofile(lua_State* L) {
  const char* fname = luaL_checkstring(L, 1);
  // Taken before loading: whatever lies above n after the call is a result of the file.
  const int n = lua_gettop(L);
  if (LoadScriptFile(L, fname) != 0) lua_error(L);
  lua_call(L, 0, LUA_MULTRET);
  return lua_gettop(L) - n;
}

int luaB_assert(lua_State* L) {
  luaL_checkany(L, 1);
  // The message goes through "%s" so percent signs in it are not read as conversions.
  if (!lua_toboolean(L, 1)) luaL_error(L, "%s", luaL_optstring(L, 2, "assertion failed!"));
  lua_settop(L, 1);
  return 1;
}

int luaB_unpack(lua_State* L) {
  luaL_checktype(L, 1, LUA_TTABLE);
  const int n = luaL_getn(L, 1);
  // Room is reserved before any push, since n is set by the table and may be large.
  luaL_checkstack(L, n, "table too big to unpack");
  for (int i = 1; i <= n; i++) lua_rawgeti(L, 1, i);
  return n;
}

int luaB_pcall(lua_State* L) {
  luaL_checkany(L, 1);
  // The function and its arguments already lie in calling order from index 1, and the call
  // replaces them with the results or the error message. The status then goes in front.
  const int status = lua_pcall(L, lua_gettop(L) - 1, LUA_MULTRET, 0);
  lua_pushboolean(L, status == 0);
  lua_insert(L, 1);
  return lua_gettop(L);
}

int luaB_xpcall(lua_State* L) {
  luaL_checkany(L, 2);
  lua_settop(L, 2);
  lua_insert(L, 1);  // the handler goes below the function
  const int status = lua_pcall(L, 0, LUA_MULTRET, 1);
  lua_pushboolean(L, status == 0);
  // The handler's slot takes the status, which puts it directly before the results.
  lua_replace(L, 1);
  return lua_gettop(L);
}

// Pushes "<type>: <address>" for values shown by address.
void PushAddressText(lua_State* L, int idx) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%s: %p", lua_typename(L, lua_type(L, idx)), lua_topointer(L, idx));
  lua_pushstring(L, buf);
}

int luaB_tostring(lua_State* L) {
  luaL_checkany(L, 1);
  // A __tostring result is returned whatever its type; print tests the type itself.
  if (luaL_callmeta(L, 1, "__tostring")) return 1;
  switch (lua_type(L, 1)) {
    case LUA_TNUMBER:
      lua_pushstring(L, lua_tostring(L, 1));
      break;
    case LUA_TSTRING:
      lua_pushvalue(L, 1);
      break;
    case LUA_TBOOLEAN:
      lua_pushstring(L, lua_toboolean(L, 1) ? "true" : "false");
      break;
    case LUA_TNIL:
      lua_pushliteral(L, "nil");
      break;
    case LUA_TWSTRING: {
      const lua_WChar* w = lua_towstring(L, 1);
      const size_t n = lua_strlen(L, 1);
      std::string narrow(n, '\0');
      for (size_t i = 0; i < n; ++i) narrow[i] = static_cast<char>(w[i] & 0xFF);
      lua_pushlstring(L, narrow.data(), n);
      break;
    }
    case LUA_TLIGHTUSERDATA: {
      char buf[64];
      std::snprintf(buf, sizeof buf, "userdata: %p", lua_touserdata(L, 1));
      lua_pushstring(L, buf);
      break;
    }
    default:
      PushAddressText(L, 1);
      break;
  }
  return 1;
}

// Widens each byte with its sign, so 0xE9 becomes the unit 0xFFE9 and ASCII stays the same. Taking
// the low byte, as tostring does, gives the original byte back.
void PushWideText(lua_State* L, const char* s, size_t n) {
  std::u16string w(n, u'\0');
  for (size_t i = 0; i < n; ++i)
    w[i] = static_cast<char16_t>(static_cast<int16_t>(static_cast<signed char>(s[i])));
  lua_pushlwstring(L, reinterpret_cast<const lua_WChar*>(w.data()), n);
}

int luaB_towstring(lua_State* L) {
  switch (lua_type(L, 1)) {
    case LUA_TNIL:
      lua_pushliteral(L, "nil");
      break;
    case LUA_TNUMBER: {
      // lua_tostring converts in place, so it works on a copy and argument 1 stays a number. The
      // length is read after the conversion.
      lua_pushvalue(L, 1);
      size_t n;
      const char* s = lua_tostring(L, -1);
      n = lua_strlen(L, -1);
      PushWideText(L, s, n);
      break;
    }
    case LUA_TSTRING:
      PushWideText(L, lua_tostring(L, 1), lua_strlen(L, 1));
      break;
    case LUA_TWSTRING:
      lua_pushvalue(L, 1);
      break;
    case LUA_TTABLE:
    case LUA_TFUNCTION:
    case LUA_TUSERDATA:
    case LUA_TTHREAD:
      PushAddressText(L, 1);
      PushWideText(L, lua_tostring(L, -1), lua_strlen(L, -1));
      break;
    default:
      luaL_argerror(L, 1, "value expected");
  }
  return 1;
}

// The argument picks the metatable: true makes a new one, false or nil gives none, and an earlier
// proxy that has one shares it. settop(1) keeps the userdata at index 2.
int luaB_newproxy(lua_State* L) {
  lua_settop(L, 1);
  lua_newuserdata(L, 0);
  if (!lua_toboolean(L, 1)) return 1;  // no metatable wanted
  if (lua_isboolean(L, 1)) {
    lua_newtable(L);  // a new metatable, remembered as one of ours
    lua_pushvalue(L, -1);
    lua_pushboolean(L, 1);
    lua_rawset(L, lua_upvalueindex(1));
  } else {
    bool valid = false;
    // A metatable counts only if it is a key in the upvalue table, so a value with a metatable
    // from elsewhere is refused.
    if (lua_getmetatable(L, 1)) {
      lua_rawget(L, lua_upvalueindex(1));
      valid = lua_toboolean(L, -1);
      lua_pop(L, 1);
    }
    luaL_argcheck(L, valid, 1, "boolean or proxy expected");
    lua_getmetatable(L, 1);  // share the other proxy's metatable
  }
  lua_setmetatable(L, 2);
  return 1;
}

// Stack slots are fixed throughout: 1 the name, 2 _LOADED, 3 the loaded function, 4 the previous
// name and 5 the result. Later code uses these indices, so pushes and pops in between must
// balance.
int luaB_require(lua_State* L) {
  const char* name = luaL_checkstring(L, 1);
  lua_settop(L, 1);
  lua_pushliteral(L, "_LOADED");
  lua_rawget(L, LUA_GLOBALSINDEX);  // 2: _LOADED
  if (!lua_istable(L, 2)) luaL_error(L, "`_LOADED' is not a table");
  lua_pushvalue(L, 1);
  lua_rawget(L, 2);
  if (lua_toboolean(L, -1)) return 1;
  lua_pop(L, 1);

  lua_pushliteral(L, "LUA_PATH");
  lua_rawget(L, LUA_GLOBALSINDEX);
  std::string path = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "?;?.lua";
  lua_pop(L, 1);

  int status = LUA_ERRFILE;
  // Templates are tried in order while the loader reports LUA_ERRFILE; any other status ends the
  // search. With the default path, "a" tries "a" and then "a.lua".
  for (size_t start = 0; start <= path.size() && status == LUA_ERRFILE;) {
    size_t end = path.find(';', start);
    if (end == std::string::npos) end = path.size();
    std::string file = path.substr(start, end - start);
    start = end + 1;
    if (file.empty()) continue;
    for (size_t q; (q = file.find('?')) != std::string::npos;) file.replace(q, 1, name);
    status = LoadScriptFile(L, file.c_str());
    // Discards the message so a later success lands in slot 3.
    if (status == LUA_ERRFILE) lua_pop(L, 1);
  }
  if (status == LUA_ERRFILE) luaL_error(L, "could not load package `%s' from path `%s'", name, path.c_str());
  if (status != 0) luaL_error(L, "error loading package `%s' (%s)", name, lua_tostring(L, -1));

  // The old value is kept and put back after the call, so a package that requires another sees its
  // own name again afterwards.
  lua_pushliteral(L, "_REQUIREDNAME");
  lua_rawget(L, LUA_GLOBALSINDEX);  // 4: the previous name
  lua_pushliteral(L, "_REQUIREDNAME");
  lua_pushvalue(L, 1);
  lua_rawset(L, LUA_GLOBALSINDEX);
  lua_pushvalue(L, 3);
  lua_call(L, 0, 1);  // 5: the result
  lua_pushliteral(L, "_REQUIREDNAME");
  lua_pushvalue(L, 4);
  lua_rawset(L, LUA_GLOBALSINDEX);
  // A package that returns nothing is recorded as true; with nil stored, the next require would
  // run it again.
  if (lua_isnil(L, 5)) {
    lua_pushboolean(L, 1);
    lua_replace(L, 5);
  }
  lua_pushvalue(L, 1);
  lua_pushvalue(L, 5);
  lua_rawset(L, 2);
  lua_settop(L, 5);
  return 1;
}

// ---------------------------------------------------------------- coroutines

// Moves narg arguments to co and resumes it; the results (or the error
// message) come back to L. Returns the result count, or -1 on error.
int ResumeCoroutine(lua_State* L, lua_State* co, int narg) {
  // Stack room is checked before each move of arguments or results because lua_xmove does not grow
  // the target.
  if (!lua_checkstack(co, narg)) luaL_error(L, "too many arguments to resume");
  lua_xmove(L, co, narg);
  const int status = lua_resume(co, narg);
  if (status != 0) {
    lua_xmove(co, L, 1);
    return -1;
  }
  const int nres = lua_gettop(co);
  if (!lua_checkstack(L, nres)) luaL_error(L, "too many results to resume");
  lua_xmove(co, L, nres);
  return nres;
}

int luaB_coresume(lua_State* L) {
  lua_State* co = lua_tothread(L, 1);
  luaL_argcheck(L, co != nullptr, 1, "coroutine expected");
  const int r = ResumeCoroutine(L, co, lua_gettop(L) - 1);
  if (r < 0) {
    lua_pushboolean(L, 0);
    lua_insert(L, -2);
    return 2;
  }
  lua_pushboolean(L, 1);
  // Puts true under the results: with r = 2 it moves to -3 and 3 values are returned.
  lua_insert(L, -(r + 1));
  return r + 1;
}

int WrappedResume(lua_State* L) {
  lua_State* co = lua_tothread(L, lua_upvalueindex(1));
  const int r = ResumeCoroutine(L, co, lua_gettop(L));
  // Unlike resume, a wrapped coroutine raises its error in the caller instead of returning it.
  if (r < 0) {
    if (lua_isstring(L, -1)) {  // give the message the caller's position
      luaL_where(L, 1);
      lua_insert(L, -2);
      lua_concat(L, 2);
    }
    lua_error(L);
  }
  return r;
}

int luaB_cocreate(lua_State* L) {
  luaL_argcheck(L, lua_isfunction(L, 1) && !lua_iscfunction(L, 1), 1, "Lua function expected");
  lua_State* NL = lua_newthread(L);
  lua_pushvalue(L, 1);
  lua_xmove(L, NL, 1);
  return 1;
}

int luaB_cowrap(lua_State* L) {
  // Called directly, it leaves the thread on the top, which becomes the closure's upvalue and
  // keeps the coroutine alive.
  luaB_cocreate(L);
  lua_pushcclosure(L, WrappedResume, 1);
  return 1;
}

int luaB_yield(lua_State* L) {
  return lua_yield(L, lua_gettop(L));
}

int luaB_costatus(lua_State* L) {
  lua_State* co = lua_tothread(L, 1);
  luaL_argcheck(L, co != nullptr, 1, "coroutine expected");
  if (L == co) {
    lua_pushliteral(L, "running");
  } else {
    lua_Debug ar;
    // A finished coroutine has no call frame and an empty stack. A new one has no frame either but
    // still holds its function, so it counts as suspended.
    if (lua_getstack(co, 0, &ar) == 0 && lua_gettop(co) == 0)
      lua_pushliteral(L, "dead");
    else
      lua_pushliteral(L, "suspended");
  }
  return 1;
}

const luaL_reg kBaseFunctions[] = {
    {"error", luaB_error},
    {"getmetatable", luaB_getmetatable},
    {"setmetatable", luaB_setmetatable},
    {"getfenv", luaB_getfenv},
    {"setfenv", luaB_setfenv},
    {"next", luaB_next},
    {"ipairs", luaB_ipairs},
    {"pairs", luaB_pairs},
    {"print", luaB_print},
    {"tonumber", luaB_tonumber},
    {"tostring", luaB_tostring},
    {"towstring", luaB_towstring},
    {"type", luaB_type},
    {"assert", luaB_assert},
    {"unpack", luaB_unpack},
    {"rawequal", luaB_rawequal},
    {"rawget", luaB_rawget},
    {"rawset", luaB_rawset},
    {"pcall", luaB_pcall},
    {"xpcall", luaB_xpcall},
    {"collectgarbage", luaB_collectgarbage},
    {"gcinfo", luaB_gcinfo},
    {"loadfile", luaB_loadfile},
    {"dofile", luaB_dofile},
    {"loadstring", luaB_loadstring},
    {"require", luaB_require},
    {nullptr, nullptr},
};

const luaL_reg kCoroutineFunctions[] = {
    {"create", luaB_cocreate}, {"wrap", luaB_cowrap},     {"resume", luaB_coresume},
    {"yield", luaB_yield},     {"status", luaB_costatus}, {nullptr, nullptr},
};

// Registry names of the per-type metatables of tags 1 to 9.
const char* const kTypeMetaNames[] = {"_boolean",  "_lightuserdata", "_number", "_string", "_table",
                                      "_function", "_userdata",      "_thread", "_wstring"};

}  // namespace

int luaopen_base(lua_State* L) {
  const int top = lua_gettop(L);
  lua_pushliteral(L, "_G");
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  lua_rawset(L, LUA_GLOBALSINDEX);

  // With a null name luaL_openlib registers into this table, which stays for the two settings at
  // -3 below.
  lua_pushvalue(L, LUA_GLOBALSINDEX);
  luaL_openlib(L, nullptr, kBaseFunctions, 0);
  lua_pushliteral(L, "_VERSION");
  lua_pushliteral(L, LUA_VERSION);
  lua_rawset(L, -3);

  lua_pushliteral(L, "newproxy");
  lua_newtable(L);  // the metatables newproxy made, weak-keyed
  // Weak keys let a metatable go once no proxy uses it. The outer table becomes upvalue 1 of
  // newproxy.
  lua_newtable(L);
  lua_pushliteral(L, "__mode");
  lua_pushliteral(L, "k");
  lua_rawset(L, -3);
  lua_setmetatable(L, -2);
  lua_pushcclosure(L, luaB_newproxy, 1);
  lua_rawset(L, -3);
  lua_settop(L, top);

  luaL_openlib(L, "coroutine", kCoroutineFunctions, 0);
  lua_settop(L, top);

  lua_pushliteral(L, "_LOADED");
  lua_newtable(L);
  lua_rawset(L, LUA_GLOBALSINDEX);

  for (int tag = LUA_TBOOLEAN; tag <= LUA_TWSTRING; ++tag) {
    lua_pushstring(L, kTypeMetaNames[tag - 1]);
    lua_gettypemetatable(L, tag);
    lua_rawset(L, LUA_REGISTRYINDEX);
  }
  lua_settop(L, top);
  return 0;
}
