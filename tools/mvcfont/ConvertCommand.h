// The converter's command line, shared by `mvcfont` and the build's
// `mvcfont_convert`: [--small-caps] [--codes RANGES] IN.ttf OUT.mvec.
#pragma once

namespace mvcfont {

// Exit code: 0 done, 1 bad input (one line on standard error), 2 bad usage.
int RunConvert(int argc, char** argv, const char* program);

}  // namespace mvcfont
