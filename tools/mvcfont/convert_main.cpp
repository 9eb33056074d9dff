// mvcfont_convert: the font converter alone, which the build runs to make the
// fonts (the built-in default font among them) before the engine exists.
// `mvcfont` is the same converter plus `render`.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "ConvertCommand.h"
#include "tools/common/ToolFile.h"

int main(int argc, char** argv) {
  std::signal(SIGTERM, SIG_DFL);
  if (argc > 1 && tool::IsHelp(argv[1])) {
    std::printf("usage: mvcfont_convert [--small-caps] [--codes RANGES] IN.ttf OUT.mvec\n");
    return 0;
  }
  return mvcfont::RunConvert(argc, argv, "mvcfont_convert");
}
