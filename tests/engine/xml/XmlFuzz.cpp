// Fuzz target: the XML tokenizer and tree builder over arbitrary text, then the
// writer and a second parse of its output. The writer indents every level by
// four more blanks, so a tree nested hundreds of levels deep writes hundreds of
// kilobytes; the round trip is taken only for a first element at most
// kRoundTripDepth levels deep, which keeps every input quick.
#include <cstddef>
#include <cstdint>

#include "engine/xml/TXmlNode.h"

namespace {

constexpr int kRoundTripDepth = 16;

// True when no element below `node` lies deeper than `limit` levels.
bool WithinDepth(TXmlNode& node, int limit) {
  if (node.GetChildCount() == 0) return true;
  if (limit == 0) return false;
  TXmlNode* child = nullptr;
  node.ResetChildIterator();
  while (node.NextChild(nullptr, &child)) {
    if (!WithinDepth(*child, limit - 1)) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  TXmlNode root;
  root.LoadString(reinterpret_cast<const char*>(data), size);
  TXmlNode* first = root.FindChild("a");
  if (first && WithinDepth(*first, kRoundTripDepth)) {
    const TString text = first->ToString();
    TXmlNode again;
    again.LoadString(text.CStr());
  }
  return 0;
}
