// The virtual machine and the value operations shared with the embedding API.
#pragma once

#include "script/core/State.h"

namespace script {

// Converts a string or wide string to a number in n; returns n, or null.
const Value* luaV_tonumber(const Value* obj, Value* n);
// In-place conversion of a number to a string (or wide string); false for other types.
bool luaV_tostring(lua_State* L, Value* obj);
bool luaV_towstring(lua_State* L, Value* obj);
void luaV_gettable(lua_State* L, const Value* t, Value* key, Value* res);
void luaV_settable(lua_State* L, const Value* t, Value* key, const Value* val);
bool luaV_equalval(lua_State* L, const Value* t1, const Value* t2);
bool luaV_lessthan(lua_State* L, const Value* l, const Value* r);
// Concatenates `total` values ending at base+last.
void luaV_concat(lua_State* L, int total, int last);
// Runs the current Lua frame; nexeccalls counts the Lua frames it owns (1 for
// a fresh call, more when a coroutine resumes). Returns when the last of them
// returns (results in place as luaD_poscall leaves them) or a C function yields.
void luaV_execute(lua_State* L, int nexeccalls);
// The count hook of the embedder's harnesses (no script can reach it): with
// steps > 0, the machine raises "instruction budget exhausted" once that many
// instructions have run, and again before every later one, so an endless
// loop ends even where scripts catch errors. 0 removes the budget.
void luaV_setbudget(lua_State* L, std::uint64_t steps);

inline bool luaV_rawequal(const Value* a, const Value* b) { return luaO_rawequalObj(a, b); }
inline bool equalobj(lua_State* L, const Value* a, const Value* b)
{
  return a->tt == b->tt && luaV_equalval(L, a, b);
}

} // namespace script
