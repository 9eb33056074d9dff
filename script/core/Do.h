// Calls, the stack, errors and protected execution.
//
// Errors unwind by C++ exception to the innermost recovery point
// (luaD_rawrunprotected); C functions written against the embedding API may
// therefore keep RAII objects on the machine stack.
#pragma once

#include "script/core/State.h"
#include "script/core/Stream.h"

namespace script {

// Grows the stack so that n more slots fit above top.
void luaD_growstack(lua_State* L, int n);
inline void luaD_checkstack(lua_State* L, int n)
{
  if (L->stack_last - L->top <= n)
    luaD_growstack(L, n);
}
inline void incr_top(lua_State* L)
{
  luaD_checkstack(L, 1);
  L->top++;
}
void luaD_reallocstack(lua_State* L, int newSize);
void luaD_reallocCI(lua_State* L, int newSize);

enum PreCallResult { PCRLUA, PCRC, PCRYIELD };
// Prepares a call of the value at func expecting nresults. PCRLUA: a Lua
// frame is now current; PCRC: a C function ran and its results are in place;
// PCRYIELD: a C function yielded.
int luaD_precall(lua_State* L, Value* func, int nresults);
// Ends the current frame: moves the results from firstResult down to where
// the function was, padded or cut to the frame's expected count.
void luaD_poscall(lua_State* L, Value* firstResult);
void luaD_call(lua_State* L, Value* func, int nResults);
using Pfunc = void (*)(lua_State* L, void* ud);
int luaD_pcall(lua_State* L, Pfunc f, void* u, std::ptrdiff_t oldtop, std::ptrdiff_t ef);
// Runs f under a recovery point; returns the status.
int luaD_rawrunprotected(lua_State* L, Pfunc f, void* ud);
[[noreturn]] void luaD_throw(lua_State* L, int errcode);
void luaD_seterrorobj(lua_State* L, int errcode, Value* oldtop);
// Loads a source or binary chunk from z and pushes its closure.
int luaD_protectedparser(lua_State* L, ZIO* z, bool binary);

// Thrown by luaD_throw and caught by luaD_rawrunprotected.
struct LuaThrow {
  int status;
};

} // namespace script
