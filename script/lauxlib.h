// The auxiliary library: argument checks, error helpers, list sizes, string
// buffers and chunk loading, written only against the embedding interface.
#pragma once

#include <cstddef>

#include "script/aux/NumberCast.h"
#include "script/lua.h"

struct luaL_reg {
  const char* name;
  lua_CFunction func;
};

// Registers `list` into the global table `libname` (created when absent or
// nil) or, with a null name, into the table just below the upvalues. Every
// function shares the `nup` upvalues on the top, which are popped; the library
// table stays on the stack.
void luaL_openlib(lua_State* L, const char* libname, const luaL_reg* list, int nup);
int luaL_getmetafield(lua_State* L, int obj, const char* event);
int luaL_callmeta(lua_State* L, int obj, const char* event);
[[noreturn]] int luaL_typerror(lua_State* L, int narg, const char* tname);
[[noreturn]] int luaL_argerror(lua_State* L, int numarg, const char* extramsg);
const char* luaL_checklstring(lua_State* L, int numArg, size_t* l);
const char* luaL_optlstring(lua_State* L, int numArg, const char* def, size_t* l);
// The units of a wide-string argument (a number converts); len in units.
const lua_WChar* luaL_checklwstring(lua_State* L, int numArg, size_t* len);
lua_Number luaL_checknumber(lua_State* L, int numArg);
lua_Number luaL_optnumber(lua_State* L, int nArg, lua_Number def);
void luaL_checkstack(lua_State* L, int sz, const char* msg);
void luaL_checktype(lua_State* L, int narg, int t);
void luaL_checkany(lua_State* L, int narg);
void luaL_where(lua_State* L, int lvl);
// Raises the position of the calling script function and the formatted
// message (the lua_pushfstring conversions).
[[noreturn]] int luaL_error(lua_State* L, const char* fmt, ...);

// List sizes: the field "n", the registry's weak size table, or the count of
// consecutive non-nil integer keys from 1.
int luaL_getn(lua_State* L, int t);
void luaL_setn(lua_State* L, int t, int n);

// Loads a chunk by logical name through the engine's file layer; status 2 and
// "cannot read NAME: REASON" when it cannot be opened or read.
int luaL_loadfile(lua_State* L, const char* filename);
int luaL_loadbuffer(lua_State* L, const char* buff, size_t sz, const char* name);

// Load and run with all results; on failure the message goes to `_ALERT` when
// that global is a function, else to standard error.
int lua_dobuffer(lua_State* L, const char* buff, size_t sz, const char* n);
int lua_dostring(lua_State* L, const char* str);

inline void luaL_argcheck(lua_State* L, bool cond, int numarg, const char* extramsg) {
  if (!cond) luaL_argerror(L, numarg, extramsg);
}
inline const char* luaL_checkstring(lua_State* L, int n) {
  return luaL_checklstring(L, n, nullptr);
}
inline const char* luaL_optstring(lua_State* L, int n, const char* d) {
  return luaL_optlstring(L, n, d, nullptr);
}
// Integer arguments truncate toward zero; a value out of the type's range
// (or NaN) gives 0, as everywhere else in the machine.
inline int luaL_checkint(lua_State* L, int n) {
  return script::TruncateToInt32OrZero(luaL_checknumber(L, n));
}
inline long luaL_checklong(lua_State* L, int n) {
  return static_cast<long>(script::TruncateToInt64(luaL_checknumber(L, n)));
}
inline int luaL_optint(lua_State* L, int n, int d) {
  return script::TruncateToInt32OrZero(luaL_optnumber(L, n, d));
}
inline long luaL_optlong(lua_State* L, int n, long d) {
  return static_cast<long>(script::TruncateToInt64(luaL_optnumber(L, n, static_cast<lua_Number>(d))));
}

// String buffers. Content gathers in the inline area; full areas become
// pieces on the stack, merged as they pile up. A buffer in wide mode collects
// 16-bit units and its result is a wide string.
constexpr int LUAL_BUFFERSIZE = 512;

struct luaL_Buffer {
  char* p;  // current position in `buffer`
  int lvl;  // pieces on the stack
  int wide;
  lua_State* L;
  alignas(lua_WChar) char buffer[LUAL_BUFFERSIZE];
};

void luaL_buffinit(lua_State* L, luaL_Buffer* B);
void luaL_wbuffinit(lua_State* L, luaL_Buffer* B);
char* luaL_prepbuffer(luaL_Buffer* B);
void luaL_addlstring(luaL_Buffer* B, const char* s, size_t l);
void luaL_addstring(luaL_Buffer* B, const char* s);
void luaL_addlwstring(luaL_Buffer* B, const lua_WChar* s, size_t l);
void luaL_addvalue(luaL_Buffer* B);
void luaL_pushresult(luaL_Buffer* B);

inline void luaL_putchar(luaL_Buffer* B, char c) {
  if (B->p >= B->buffer + LUAL_BUFFERSIZE) luaL_prepbuffer(B);
  *B->p++ = c;
}
inline void luaL_addsize(luaL_Buffer* B, size_t n) {
  B->p += n;
}
