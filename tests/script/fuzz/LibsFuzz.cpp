// Scripts run against the libraries that take text apart: patterns,
// string.format, binary packing and the text codecs. Any script runs or fails
// with an error within its budget; compiled chunks are the run target's.
#include <cstdint>

#include "script/fuzz/FuzzLimits.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 0 && data[0] == 27) return 0;
  lua_State* L = fuzz::OpenLimitedState();
  if (!L) return 0;
  fuzz::LoadAndRun(L, reinterpret_cast<const char*>(data), size);
  lua_close(L);
  return 0;
}
