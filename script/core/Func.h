// Prototypes, closures and upvalues.
#pragma once

#include "script/core/State.h"

namespace script {

Proto* luaF_newproto(lua_State* L);
void luaF_freeproto(lua_State* L, Proto* f);
Closure* luaF_newCclosure(lua_State* L, int nelems);
Closure* luaF_newLclosure(lua_State* L, int nelems, const Value* env);
void luaF_freeclosure(lua_State* L, Closure* c);
// The open upvalue for stack slot `level`, created when absent.
UpVal* luaF_findupval(lua_State* L, Value* level);
// Closes every open upvalue at or above `level`.
void luaF_close(lua_State* L, Value* level);
// Name of the n-th (from 1) local variable live at pc, or null.
const char* luaF_getlocalname(const Proto* f, int localNumber, int pc);

inline std::size_t sizeCclosure(int n) { return sizeof(CClosure) + sizeof(Value) * (n > 0 ? n - 1 : 0); }
inline std::size_t sizeLclosure(int n) { return sizeof(LClosure) + sizeof(UpVal*) * (n > 0 ? n - 1 : 0); }

} // namespace script
