// Fuzz target: the XML tokenizer and tree builder over arbitrary text, then the
// writer and a second parse of its output.
#include <cstddef>
#include <cstdint>

#include "engine/xml/TXmlNode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TXmlNode root;
  root.LoadString(reinterpret_cast<const char*>(data), size);
  if (TXmlNode* first = root.FindChild("a")) {
    const TString text = first->ToString();
    TXmlNode again;
    again.LoadString(text.CStr());
  }
  return 0;
}
