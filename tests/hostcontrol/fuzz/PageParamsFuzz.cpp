// Page parameters from the page, one a line in their fixed order. Those that pass
// their checks are put on the game's command line and read back by the game's own
// readers, which must find only what the page asked for; anything else aborts.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/platform/CommandLine.h"
#include "engine/platform/CommandLineOptions.h"
#include "hostcontrol/LaunchCommand.h"

namespace {

void Check(bool ok) {
  if (!ok) abort();
}

void ReadBack(const vctl::PageParameters& page) {
  using vctl::PageParam;
  const std::string host = "/usr/bin/pagehost";
  const std::vector<std::string> args = vctl::BuildGameArguments(0x1a2b, page, host);
  std::vector<const char*> argv{"vantorel"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  const TString joined = JoinArguments(static_cast<int>(argv.size()), argv.data());
  const char* line = joined.CStr();
  Check(vctl::JoinedArguments(args) == line);
  uintptr_t window = 0;
  Check(ReadParentWindow(line, &window) && window == 0x1a2b);
  for (const char* never :
       {cmdline::kMultiple, cmdline::kCheatCode, cmdline::kTestMode, cmdline::kWorkingFolder,
        cmdline::kHostFullScreen, cmdline::kCheats, cmdline::kNimbo})
    Check(!HasOption(line, never));
  Check(HasOption(line, cmdline::kCorvex) == !page.Get(PageParam::kCorvex).empty());
  Check(std::string(ReadHostProgram(line).CStr()) == (page.Get(PageParam::kCorvex).empty() ? host : ""));
  std::string pairs;
  for (const auto& [key, value] : ReadOptionPairs(line)) {
    // The control's own arguments after the pairs: a name with a blank or a '-' first.
    if (key.CStr()[0] == '-' || strchr(key.CStr(), ' ')) continue;
    pairs += std::string(pairs.empty() ? "" : "&") + key.CStr() + "=" + value.CStr();
  }
  Check(pairs == page.Get(PageParam::kOptions));
  const char* url = strstr(line, cmdline::kDownloadUrl);
  Check((url ? std::string(url + 5, strcspn(url + 5, " ")) : "") == page.Get(PageParam::kDownloadUrl));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  vctl::PageParameters page;
  size_t start = 0;
  for (int i = 0; i < vctl::kPageParamCount && start <= text.size(); ++i) {
    const size_t end = std::min(text.find('\n', start), text.size());
    page.Set(static_cast<vctl::PageParam>(i), text.substr(start, end - start));
    start = end + 1;
  }
  if (page.Refused().empty()) ReadBack(page);
  return 0;
}
