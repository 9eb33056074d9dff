// The six parameters a page gives the control, and the form each must have before
// it may reach the game's command line.
//
// The game finds its options by searching the whole joined command line for option
// texts, so a parameter that held one (a "-host=" naming another program, a "-wd="
// moving the game's folder, an "options=" setting its settings) would switch it on.
// Every value is therefore checked whole against its own form, and a game is
// started only when all of them pass; nothing is trimmed or repaired.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "hostcontrol/vantorelctl.h"

namespace vctl {

enum class PageParam { kDownloadUrl, kOptions, kAnonymousScores, kHideLogos, kCorvex, kGameData };
inline constexpr int kPageParamCount = 6;

// The page's name of a parameter ("DownloadUrl" ...).
const char* PageParamName(PageParam param);

// The longest value taken, in bytes.
inline constexpr size_t kMaxParamLength = 2048;

// True when `value` may stand on the game's command line as the parameter `param`;
// the empty value (parameter not set) always may.
//  - every value: at most kMaxParamLength bytes of printable ASCII, no '"', and no
//    option text the game searches for (a blank is thought after it, since one
//    follows it on the line);
//  - DownloadUrl: an http or https address;
//  - Options: KEY=VALUE pairs joined by '&', keys of [A-Za-z0-9_.], values of
//    [A-Za-z0-9_.,:/%+];
//  - AnonymousScores, HideLogos: 1 to 16 letters and digits;
//  - Corvex: anything (only whether it is set matters);
//  - GameData: words joined by single blanks, each "-halvo", "-upsell_levels=N",
//    "-max_levels=N" (N of 1 to 4 digits) or a plain word of [A-Za-z0-9_.].
bool IsParamInForm(PageParam param, const std::string& value);

class PageParameters {
 public:
  // Reads the six parameters in their fixed order; one the reader does not give
  // keeps its value.
  void Load(vantorelctl_param_reader reader, void* context);
  const std::string& Get(PageParam param) const { return mValues[static_cast<int>(param)]; }
  void Set(PageParam param, const std::string& value) { mValues[static_cast<int>(param)] = value; }
  // The parameters outside their form, in the fixed order.
  std::vector<PageParam> Refused() const;

 private:
  std::array<std::string, kPageParamCount> mValues;
};

}  // namespace vctl
