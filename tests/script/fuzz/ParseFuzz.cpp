// Lexer and parser: any text compiles or fails with a message, never crashes.
#include <cstddef>
#include <cstdint>

#include "script/lauxlib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0 && data[0] == 27) return 0;  // compiled chunks are the undump target's
  lua_State* L = lua_open();
  if (!L) return 0;
  luaL_loadbuffer(L, reinterpret_cast<const char*>(data), size, "=fuzz");
  lua_close(L);
  return 0;
}
