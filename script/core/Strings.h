// The string table: interning of strings and wide strings, and userdata.
#pragma once

#include "script/core/State.h"

namespace script {

// Hash of n elements (bytes or 16-bit units), sampling at most 32 from the end.
template <typename C> std::uint32_t luaS_hash(const C* str, std::size_t n)
{
  std::uint32_t h = static_cast<std::uint32_t>(n);
  const std::size_t step = (n >> 5) + 1;
  for (std::size_t i = n; i >= step; i -= step)
    h ^= (h << 5) + (h >> 2) + static_cast<std::uint32_t>(str[i - 1]);
  return h;
}

// The one interned string with these bytes (created when absent).
LString* luaS_newlstr(lua_State* L, const char* str, std::size_t len);
inline LString* luaS_new(lua_State* L, const char* s) { return luaS_newlstr(L, s, std::strlen(s)); }
// The one interned wide string with these units.
LString* luaS_newlwstr(lua_State* L, const lua_WChar* str, std::size_t len);

void luaS_resize(lua_State* L, int newSize);
inline void luaS_fix(LString* s) { s->marked |= kFixedBit; }
void luaS_freeall(lua_State* L);

// A new userdata of `size` bytes (rounded up to even) with the userdata
// per-type metatable.
Udata* luaS_newudata(lua_State* L, std::size_t size);

} // namespace script
