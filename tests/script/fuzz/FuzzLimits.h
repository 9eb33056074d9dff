// A script state for the fuzz targets: the base, string and table libraries
// without the functions that reach files or standard output, a cap on the
// bytes in use and an instruction budget, so that any input ends promptly
// with a result or an error.
#pragma once

#include <cstddef>
#include <cstdlib>
#include <initializer_list>

#include "script/core/State.h"
#include "script/core/Vm.h"
#include "script/lauxlib.h"
#include "script/lualib.h"

namespace fuzz {

constexpr std::size_t kMemoryCap = 64u << 20;
constexpr std::uint64_t kInstructionBudget = 200000;

// Refuses any block that would take the bytes in use past the cap.
inline void* CappedAlloc(void* ud, void* block, size_t oldSize, size_t newSize, int, int) {
  auto* g = static_cast<script::GlobalState*>(ud);
  if (newSize == 0) {
    std::free(block);
    return nullptr;
  }
  if (newSize > oldSize && g->nblocks + (newSize - oldSize) > kMemoryCap) return nullptr;
  return std::realloc(block, newSize);
}

inline lua_State* OpenLimitedState() {
  lua_State* L = lua_open();
  if (!L) return nullptr;
  luaopen_base(L);
  luaopen_string(L);
  luaopen_table(L);
  for (const char* name : {"print", "loadfile", "dofile", "require"}) {
    lua_pushstring(L, name);
    lua_pushnil(L);
    lua_settable(L, LUA_GLOBALSINDEX);
  }
  lua_settop(L, 0);
  script::GlobalState* g = script::G(L);
  g->ud = g;
  g->frealloc = CappedAlloc;
  script::luaV_setbudget(L, kInstructionBudget);
  return L;
}

// Loads the bytes (source or compiled chunk) and runs them protected.
inline void LoadAndRun(lua_State* L, const char* data, size_t size) {
  if (luaL_loadbuffer(L, data, size, "=fuzz") == 0) lua_pcall(L, 0, 0, 0);
  lua_settop(L, 0);
}

}  // namespace fuzz
