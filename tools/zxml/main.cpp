// zxml pack IN OUT     - writes IN in the compressed XML form
// zxml unpack IN OUT   - writes the plain text of a compressed XML file
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/xml/Zxml.h"

namespace {

bool ReadWhole(const char* path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

bool WriteWhole(const char* path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  return out && out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) && out.flush();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::strcmp(argv[1], "pack") != 0 && std::strcmp(argv[1], "unpack") != 0)) {
    std::fprintf(stderr, "usage: zxml pack IN OUT\n       zxml unpack IN OUT\n");
    return 2;
  }
  std::string in;
  if (!ReadWhole(argv[2], &in)) {
    std::fprintf(stderr, "zxml: cannot read %s\n", argv[2]);
    return 1;
  }
  std::string out;
  if (std::strcmp(argv[1], "pack") == 0) {
    out = ZxmlPack(in);
  } else if (!ZxmlUnpack(in.data(), in.size(), &out)) {
    std::fprintf(stderr, "zxml: %s is not a sound compressed XML file\n", argv[2]);
    return 1;
  }
  if (!WriteWhole(argv[3], out)) {
    std::fprintf(stderr, "zxml: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
