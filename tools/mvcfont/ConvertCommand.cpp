#include "ConvertCommand.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "FontConvert.h"

namespace mvcfont {

int RunConvert(int argc, char** argv, const char* program) {
  ConvertOptions options;
  const char* paths[2] = {nullptr, nullptr};
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--small-caps") == 0) {
      options.smallCaps = true;
    } else if (std::strcmp(argv[i], "--codes") == 0 && i + 1 < argc) {
      if (!ParseCodeRanges(argv[++i], &options.codes)) {
        std::fprintf(stderr, "%s: bad code ranges: %s\n", program, argv[i]);
        return 2;
      }
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      std::fprintf(stderr, "%s: unknown option %s (see --help)\n", program, argv[i]);
      return 2;
    } else if (count < 2) {
      paths[count++] = argv[i];
    } else {
      std::fprintf(stderr, "%s: too many arguments (see --help)\n", program);
      return 2;
    }
  }
  if (count != 2) {
    std::fprintf(stderr, "usage: %s [--small-caps] [--codes RANGES] IN.ttf OUT.mvec\n", program);
    return 2;
  }
  std::vector<uint8_t> bytes;
  std::string error;
  if (!ConvertFont(paths[0], options, &bytes, &error)) {
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return 1;
  }
  if (!WriteFileAtomically(paths[1], bytes)) {
    std::fprintf(stderr, "%s: cannot write %s\n", program, paths[1]);
    return 1;
  }
  return 0;
}

}  // namespace mvcfont
