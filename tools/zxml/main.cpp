// zxml pack IN OUT     - writes IN in the compressed XML form
// zxml unpack IN OUT   - writes the plain text of a compressed XML file
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "engine/xml/Zxml.h"
#include "tools/common/ToolFile.h"

namespace {

const char kUsage[] = "usage: zxml pack IN OUT\n       zxml unpack IN OUT\n";

bool WriteWhole(const char* path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  return out && out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) && out.flush();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && tool::IsHelp(argv[1])) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc != 4 || (std::strcmp(argv[1], "pack") != 0 && std::strcmp(argv[1], "unpack") != 0)) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  std::string in, error;
  if (!tool::ReadFile(argv[2], &in, &error)) {
    std::fprintf(stderr, "zxml: %s\n", error.c_str());
    return 1;
  }
  std::string out;
  if (std::strcmp(argv[1], "pack") == 0) {
    out = ZxmlPack(in);
  } else if (!ZxmlUnpack(in.data(), in.size(), &out)) {
    std::fprintf(stderr, "zxml: %s: not a compressed XML file, or a damaged one\n", argv[2]);
    return 1;
  }
  if (!WriteWhole(argv[3], out)) {
    std::fprintf(stderr, "zxml: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
