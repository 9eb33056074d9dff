/*
 * Turns the window id and the page's parameters into the game's argument list, and joins such a
 * list into one line. BuildGameArguments copies the parameter values as they stand and does not
 * check their forms again. The host program's path is tested here, through IsUsableHostProgram,
 * and an unusable path leaves the option out without failing the launch.
 */
#include "hostcontrol/LaunchCommand.h"

#include <algorithm>
#include <cstdio>

#include "engine/platform/CommandLineOptions.h"

namespace vctl {

std::vector<std::string> BuildGameArguments(unsigned long window, const PageParameters& params,
                                            const std::string& hostProgram) {
  char wnd[40];
  snprintf(wnd, sizeof wnd, "%s%lx", cmdline::kParentWindow, window);
  std::vector<std::string> args{wnd};
  const auto set = [&](PageParam p) { return !params.Get(p).empty(); };
  if (set(PageParam::kDownloadUrl))
    args.push_back(cmdline::kDownloadUrl + params.Get(PageParam::kDownloadUrl));
  if (set(PageParam::kOptions))
    args.push_back(std::string("-") + cmdline::kOptionPairs + params.Get(PageParam::kOptions));
  if (set(PageParam::kAnonymousScores)) {
    args.push_back("-anon");
    args.push_back(params.Get(PageParam::kAnonymousScores));
  }
  if (set(PageParam::kHideLogos)) {
    args.push_back("-hidelogo");
    args.push_back(params.Get(PageParam::kHideLogos));
  }
  const std::string& data = params.Get(PageParam::kGameData);
  // At the last word find gives npos, which min turns into the size. "-halvo abc" gives the pieces
  // 0-6 and 7-10, then start is 11 and the loop ends. An empty piece is skipped.
  for (size_t start = 0; start < data.size();) {
    const size_t end = std::min(data.find(' ', start), data.size());
    if (end > start) args.push_back(data.substr(start, end - start));
    start = end + 1;
  }
  if (set(PageParam::kCorvex)) {
    args.push_back(cmdline::kCorvex);
  } else if (IsUsableHostProgram(hostProgram)) {
    args.push_back(cmdline::kHostProgram + hostProgram);
  }
  return args;
}

bool IsUsableHostProgram(const std::string& path) {
  if (path.empty() || path[0] != '/' || path.size() > 259) return false;
  for (char c : path) {
    // Where char is signed, a UTF-8 byte such as 0xc3 would be negative and fail as a control
    // character; as 195 it passes.
    const unsigned char u = static_cast<unsigned char>(c);
    // '&' would start a setting of its own in the game's reader of option pairs.
    if (u <= 0x20 || u == 0x7f || c == '"' || c == '\'' || c == '&') return false;
  }
  return cmdline::FindSearchedOption(path) == nullptr;
}

std::string JoinedArguments(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& a : args) {
    if (!line.empty()) line += ' ';
    line += a;
  }
  return line;
}

}  // namespace vctl
