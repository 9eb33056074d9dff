// `mvcfont render FONT.mvec SIZE TEXT OUT.png`: draws a text on one line with
// the engine's own layout and renderer on the software display, black on
// white, for checks.
#pragma once

namespace mvcfont {

// Exit code: 0 done, 1 bad input, 2 bad usage. argv[0] is "render".
int RunRender(int argc, char** argv);

}  // namespace mvcfont
