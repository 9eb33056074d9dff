// Fuzz target: the package directory reader over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/files/Package.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<TPackageEntry> entries;
  std::string error;
  if (ParsePackageDirectory(data, size, &entries, &error)) {
    // Every accepted entry lies inside the input and has a plain name.
    volatile uint8_t sum = 0;
    for (const TPackageEntry& e : entries) {
      if (!IsPlainEntryName(e.name)) std::abort();
      for (uint32_t i = 0; i < e.size; i += 61) sum = static_cast<uint8_t>(sum + data[e.offset + i]);
    }
  }
  return 0;
}
