// Compiled-chunk reader: any bytes load or fail with a message, never crash.
// Inputs that do not start with the signature get the standard header put in
// front, so the fuzzer spends its time in the function layout.
#include <cstddef>
#include <cstdint>
#include <string>

#include "script/lauxlib.h"

namespace {

const unsigned char kHeader[] = {0x1B, 0x4C, 0x75, 0x61, 0x50, 0x01, 0x04, 0x04, 0x04, 0x06, 0x08,
                                 0x09, 0x09, 0x08, 0xB6, 0x09, 0x93, 0x68, 0xE7, 0xF5, 0x7D, 0x41};

int Discard(lua_State*, const void*, size_t, void*) {
  return 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string chunk(reinterpret_cast<const char*>(data), size);
  if (size == 0 || data[0] != 27) chunk.insert(0, reinterpret_cast<const char*>(kHeader), sizeof kHeader);
  lua_State* L = lua_open();
  if (!L) return 0;
  if (luaL_loadbuffer(L, chunk.data(), chunk.size(), "=fuzz") == 0) lua_dump(L, Discard, nullptr);
  lua_close(L);
  return 0;
}
