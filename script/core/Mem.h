// The single allocation path of the script machine.
//
// Every block goes through the state's allocation hook and is counted in the
// bytes in use. Failure to allocate throws the memory error (status 4).
#pragma once

#include "script/core/State.h"

namespace script {

// Resizes block from oldSize to newSize bytes (0 frees and returns null).
void* luaM_realloc(lua_State* L, void* block, std::size_t oldSize, std::size_t newSize);

template <typename T> T* luaM_newvector(lua_State* L, std::size_t n)
{
  return static_cast<T*>(luaM_realloc(L, nullptr, 0, n * sizeof(T)));
}
template <typename T> void luaM_reallocvector(lua_State* L, T*& v, std::size_t oldN, std::size_t newN)
{
  v = static_cast<T*>(luaM_realloc(L, v, oldN * sizeof(T), newN * sizeof(T)));
}
template <typename T> void luaM_freearray(lua_State* L, T* v, std::size_t n)
{
  luaM_realloc(L, v, n * sizeof(T), 0);
}

// Doubles *size (at least 4), or takes `limit` near it; raises `what` beyond.
void* luaM_growaux(lua_State* L, void* block, int* size, int elemSize, int limit, const char* what);
template <typename T> void luaM_growvector(lua_State* L, T*& v, int used, int& size, int limit, const char* what)
{
  if (used + 1 > size)
    v = static_cast<T*>(luaM_growaux(L, v, &size, sizeof(T), limit, what));
}

} // namespace script
