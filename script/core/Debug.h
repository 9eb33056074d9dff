// Error messages with positions and variable names, stack inspection and
// the byte-code checker.
#pragma once

#include "script/core/State.h"

namespace script {

[[noreturn]] void luaG_runerror(lua_State* L, const char* fmt, ...);
// Raises the value on the top after passing it through the error handler.
[[noreturn]] void luaG_errormsg(lua_State* L);
[[noreturn]] void luaG_typeerror(lua_State* L, const Value* o, const char* op);
[[noreturn]] void luaG_concaterror(lua_State* L, Value* p1, Value* p2);
[[noreturn]] void luaG_aritherror(lua_State* L, const Value* p1, const Value* p2);
[[noreturn]] void luaG_ordererror(lua_State* L, const Value* p1, const Value* p2);
// Accepts or rejects a loaded prototype (operands in range, flow well formed).
bool luaG_checkcode(const Proto* pt);
// Current line of a Lua frame (-1 for C).
int luaG_currentline(lua_State* L, CallInfo* ci);

} // namespace script
