// mvcfont: the vector-font tool.
//
//   mvcfont [--small-caps] [--codes RANGES] IN.ttf OUT.mvec   converts an outline font
//   mvcfont render FONT.mvec SIZE TEXT OUT.png                draws a text for checks
#include <cstdio>
#include <cstring>

#include "ConvertCommand.h"
#include "RenderCommand.h"
#include "tools/common/ToolFile.h"

int main(int argc, char** argv) {
  if (argc > 1 && tool::IsHelp(argv[1])) {
    std::printf(
        "usage: mvcfont [--small-caps] [--codes RANGES] IN.ttf OUT.mvec\n"
        "       mvcfont render FONT.mvec SIZE TEXT OUT.png\n"
        "Converts an outline font to the MVC4 vector format (RANGES like 32-126,160-255,0x2026;\n"
        "--small-caps draws lower-case letters as reduced capitals and figures as the font's\n"
        "lining figures where it has them), or draws TEXT on one line\n"
        "at SIZE pixels with the engine's layout and renderer, black on white.\n");
    return 0;
  }
  if (argc > 1 && std::strcmp(argv[1], "render") == 0) return mvcfont::RunRender(argc - 1, argv + 1);
  return mvcfont::RunConvert(argc, argv, "mvcfont");
}
