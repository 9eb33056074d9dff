// Fuzz target: compressed XML buffers with arbitrary headers and streams.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/xml/TXmlNode.h"
#include "engine/xml/Zxml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Let the fuzzer reach past the magic: the input is the buffer after "ZXML".
  std::string buffer = "ZXML";
  buffer.append(reinterpret_cast<const char*>(data), size);
  std::string plain;
  ZxmlUnpack(buffer.data(), buffer.size(), &plain);
  TXmlNode root;
  root.LoadPacked(buffer.data(), buffer.size());
  return 0;
}
