/*
 * Turns the command line into options and two paths, then checks the input, converts it in memory
 * and writes the result. The output path is touched only after the whole conversion has succeeded,
 * so bad arguments or a bad font leave an existing target as it was.
 */
#include "ConvertCommand.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "FontConvert.h"
#include "tools/common/ToolFile.h"

namespace mvcfont {

int RunConvert(int argc, char** argv, const char* program) {
  const auto usage = [program] {
    std::fprintf(stderr, "usage: %s [--small-caps] [--codes RANGES] IN.ttf OUT.mvec\n", program);
    return 2;
  };
  ConvertOptions options;
  const char* paths[2] = {nullptr, nullptr};
  int count = 0;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--small-caps") == 0) {
      options.smallCaps = true;
    } else if (std::strcmp(argv[i], "--codes") == 0 && i + 1 < argc) {
      // The increment consumes the value, so the loop doesn't see it as a path. A `--codes` that
      // comes last has no value and falls through to the unknown option message.
      if (!ParseCodeRanges(argv[++i], &options.codes)) {
        std::fprintf(stderr, "%s: bad code ranges: %s\n", program, argv[i]);
        return usage();
      }
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      std::fprintf(stderr, "%s: unknown option %s\n", program, argv[i]);
      return usage();
    } else if (count < 2) {
      // Options and paths may come in any order; the first path is the input and the second the
      // output. A lone "-" counts as a path.
      paths[count++] = argv[i];
    } else {
      std::fprintf(stderr, "%s: too many arguments\n", program);
      return usage();
    }
  }
  if (count != 2) return usage();
  std::vector<uint8_t> bytes;
  std::string error;
  if (!tool::CheckFile(paths[0], &error)) {
    std::fprintf(stderr, "%s: %s\n", program, error.c_str());
    return 1;
  }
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
