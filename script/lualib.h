// The standard libraries of the script machine. Each open function registers
// its table (or the globals) in the state and returns the number of values it
// leaves on the stack.
#pragma once

#include "script/lua.h"

// Globals, the coroutine table, `_LOADED` and the per-type metatables in the
// registry.
int luaopen_base(lua_State* L);
// The `string` table, also the per-type metatable of strings.
int luaopen_string(lua_State* L);
// The `table` table.
int luaopen_table(lua_State* L);
