// Compiled chunks, loaded and run: whatever the checker lets through must
// run or fail with an error, never touch memory outside the machine. Inputs
// that do not start with the signature get the standard header put in front,
// so the fuzzer spends its time in the function layout and the code.
#include <cstdint>
#include <string>

#include "script/fuzz/FuzzLimits.h"

namespace {

const unsigned char kHeader[] = {0x1B, 0x4C, 0x75, 0x61, 0x50, 0x01, 0x04, 0x04, 0x04, 0x06, 0x08,
                                 0x09, 0x09, 0x08, 0xB6, 0x09, 0x93, 0x68, 0xE7, 0xF5, 0x7D, 0x41};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string chunk(reinterpret_cast<const char*>(data), size);
  if (size == 0 || data[0] != 27) chunk.insert(0, reinterpret_cast<const char*>(kHeader), sizeof kHeader);
  lua_State* L = fuzz::OpenLimitedState();
  if (!L) return 0;
  fuzz::LoadAndRun(L, chunk.data(), chunk.size());
  lua_close(L);
  return 0;
}
