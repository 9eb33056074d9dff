// The single allocation path: every block of the machine passes through here.
#include "script/core/Mem.h"

#include "script/core/Debug.h"
#include "script/core/Do.h"

namespace script {

// Sends every allocation, resize and release through the state's frealloc hook and counts the
// change in nblocks, throwing before the count changes on failure; luaM_growaux picks the next
// array capacity and resizes through luaM_realloc.
void* luaM_realloc(lua_State* L, void* block, std::size_t oldSize, std::size_t newSize)
{
  GlobalState* g = G(L);
  if (newSize >= 4294967293u)
    luaG_runerror(L, "memory allocation error: block too big");
  void* res = g->frealloc(g->ud, block, oldSize, newSize, 0, L->allocTag);
  if (res == nullptr && newSize > 0)
    luaD_throw(L, LUA_ERRMEM);
  g->nblocks = g->nblocks + newSize - oldSize;
  return res;
}

void* luaM_growaux(lua_State* L, void* block, int* size, int elemSize, int limit, const char* what)
{
  int newSize;
  // With limit 100, size 40 doubles to 80, then 80 goes to 100, and at 100 the error is raised.
  if (*size >= limit / 2) {
    if (*size >= limit - 4)
      luaG_runerror(L, what);
    newSize = limit;
  } else {
    newSize = *size * 2;
    if (newSize < 4)
      newSize = 4;
  }
  void* res = luaM_realloc(L, block, static_cast<std::size_t>(*size) * elemSize, static_cast<std::size_t>(newSize) * elemSize);
  *size = newSize;
  return res;
}

} // namespace script
