// Fuzz target: the same bytes read from a file and from memory give the same
// tree (plain text and ZXML alike). The tree is compared by an exact picture of
// every name, attribute, quoting and text.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/xml/TXmlNode.h"

namespace {

void Append(std::string* out, const TString& text) {
  *out += std::to_string(text.Length());
  *out += ':';
  out->append(text.CStr(), text.Length());
}

// Children of `node` in order, each as its name, its attributes with their
// quoting, its text and its own children; lengths make the picture unambiguous.
void Picture(TXmlNode& node, std::string* out) {
  TString name, value;
  TXmlNode* child = nullptr;
  node.ResetChildIterator();
  while (node.NextChild(&name, &child)) {
    *out += '(';
    Append(out, name);
    child->ResetAttributeIterator();
    while (child->NextAttribute(&name, &value)) {
      bool quoted = false;
      TString first;
      child->GetAttribute(first, name.CStr(), &quoted);
      *out += quoted ? " q" : " u";
      Append(out, name);
      Append(out, value);
    }
    *out += " t";
    Append(out, child->GetText());
    Picture(*child, out);
    *out += ')';
  }
}

// The file each input is written to; removed at exit.
struct Scratch {
  std::string path = (std::filesystem::temp_directory_path() /
                      ("vantorel-fuzz-xml-file-" + std::to_string(getpid()) + ".xml"))
                         .string();
  ~Scratch() { std::remove(path.c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Scratch scratch;
  FILE* file = std::fopen(scratch.path.c_str(), "wb");
  if (!file) std::abort();
  const bool written = size == 0 || std::fwrite(data, 1, size, file) == size;
  if (std::fclose(file) != 0 || !written) std::abort();

  TXmlNode fromFile, fromMemory;
  fromFile.LoadFile(TString(("::" + scratch.path).c_str()));
  fromMemory.LoadString(reinterpret_cast<const char*>(data), size);
  std::string a, b;
  Picture(fromFile, &a);
  Picture(fromMemory, &b);
  if (a != b) {
    std::fprintf(stderr, "file:   %s\nmemory: %s\n", a.c_str(), b.c_str());
    std::abort();
  }
  return 0;
}
