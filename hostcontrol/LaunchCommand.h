// The game's argument list, built from the control's window and the page's
// parameters in a fixed order. Each piece is its own argument; joined with blanks
// (as the game joins its arguments) they give the game's command line.
#pragma once

#include <string>
#include <vector>

#include "hostcontrol/PageParameters.h"

namespace vctl {

// "-wnd=<window, lower-case hex>", then "-url=" URL, "-options=" PAIRS, "-anon" VALUE,
// "-hidelogo" VALUE and the GameData words, each only when its parameter is set, then
// "-corvex" when Corvex is set, else "-host=<host program>" when that is usable.
// The parameters must have passed their checks.
std::vector<std::string> BuildGameArguments(unsigned long window, const PageParameters& params,
                                            const std::string& hostProgram);

// True when the host program can stand after "-host=": an absolute path of at most
// 259 bytes (the game reads no more) with no blank (the game's reader stops there),
// control character, quote, '&' (the separator of the game's option pairs, which the
// game reads on past the pairs) or option text of the game.
bool IsUsableHostProgram(const std::string& path);

// The arguments joined with blanks.
std::string JoinedArguments(const std::vector<std::string>& args);

}  // namespace vctl
