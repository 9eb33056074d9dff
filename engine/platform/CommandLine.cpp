/*
 * Joins the program's arguments into one line, stores the line the program runs with, and picks
 * option values out of such text by plain substring search. A reader works from the first place
 * its option text occurs, even inside another argument. JoinArguments and ReadWorkingFolder depend
 * on each other: the quotes the one adds are what the other uses to find the folder's end.
 * HasXkOption searches the stored line, while the other readers search the text they are handed.
 */
#include "engine/platform/CommandLine.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/platform/CommandLineOptions.h"

namespace {

TString gCommandLine;

// Text of `line` from `start` up to (not including) the first of `stops`, or the end.
TString TakeUntil(const char* start, const char* stops) { return TString(start, strcspn(start, stops)); }

}  // namespace

TString JoinArguments(int argc, const char* const* argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i] ? argv[i] : "";
    // An argument that already holds a quote is left as it stands, so quotes are not doubled.
    if (arg.find(' ') != std::string::npos && arg.find('"') == std::string::npos) {
      const size_t eq = arg.find('=');
      // Quoting starts after the first '=' because ReadWorkingFolder expects the quote directly
      // behind its option: -wd=/my games becomes -wd="/my games".
      arg = eq == std::string::npos ? "\"" + arg + "\"" : arg.substr(0, eq + 1) + "\"" + arg.substr(eq + 1) + "\"";
    }
    if (!line.empty()) line += ' ';
    line += arg;
  }
  return TString(line.c_str());
}

void SetCommandLine(const char* text) { gCommandLine = text ? text : ""; }
const char* GetCommandLine() { return gCommandLine.CStr(); }
bool HasXkOption() { return HasOption(GetCommandLine(), cmdline::kHostFullScreen); }

bool HasOption(const char* line, const char* option) { return line && strstr(line, option) != nullptr; }

bool ReadParentWindow(const char* line, uintptr_t* window) {
  const char* at = line ? strstr(line, cmdline::kParentWindow) : nullptr;
  // Absent, the option leaves *window untouched; present without hexadecimal digits, it yields 0
  // and still answers true, so the caller has to test for 0.
  if (!at) return false;
  *window = static_cast<uintptr_t>(strtoull(at + strlen(cmdline::kParentWindow), nullptr, 16));
  return true;
}

TString ReadCheatCode(const char* line) {
  const char* at = line ? strstr(line, cmdline::kCheatCode) : nullptr;
  if (!at) return TString();
  at += strlen(cmdline::kCheatCode);
  if (*at) ++at;  // the one separating character
  return TakeUntil(at, " ");
}

std::vector<std::pair<TString, TString>> ReadOptionPairs(const char* line) {
  std::vector<std::pair<TString, TString>> pairs;
  const char* rest = line ? strstr(line, cmdline::kOptionPairs) : nullptr;
  if (!rest) return pairs;
  rest += strlen(cmdline::kOptionPairs);
  while (*rest && *rest != ' ') {
    const char* eq = strchr(rest, '=');
    if (!eq) break;
    const char* value = eq + 1;
    const char* amp = strchr(value, '&');
    const char* end = amp ? amp : value + strcspn(value, " ");
    pairs.emplace_back(TString(rest, static_cast<unsigned>(eq - rest)),
                       TString(value, static_cast<unsigned>(end - value)));
    // Steps over the separator but stays on the terminator, which ends the loop. With
    // "options=a=1&b=2" the first pass leaves "b=2", the second the empty rest.
    rest = *end ? end + 1 : end;
  }
  return pairs;
}

bool ReadWorkingFolder(const char* line, TString* folder) {
  const char* at = line ? strstr(line, cmdline::kWorkingFolder) : nullptr;
  if (!at) return false;
  at += strlen(cmdline::kWorkingFolder);
  *folder = *at == '"' ? TakeUntil(at + 1, "\"") : TakeUntil(at, " ");
  return true;
}

TString ReadHostProgram(const char* line) {
  const char* at = line ? strstr(line, cmdline::kHostProgram) : nullptr;
  if (!at) return TString();
  at += strlen(cmdline::kHostProgram);
  const size_t n = strcspn(at, " ");
  return TString(at, static_cast<unsigned>(n < 259 ? n : 259));
}

// The offset counts from the option's first character, so it spans the option text and its
// separator: "-max_levels=20" with 12 reads 20. An offset that lands exactly on the terminator
// gives 0, not -1.
int ReadNumberAfter(const char* line, const char* option, int offset) {
  const char* at = line ? strstr(line, option) : nullptr;
  if (!at) return -1;
  const size_t available = strlen(at);
  if (static_cast<size_t>(offset) > available) return -1;  // nothing follows the option
  return atoi(at + offset);
}

TString ProgramKeyName(const TString& programPath) {
  std::string name;
  for (const char* p = programPath.CStr(); *p; ++p) {
    if (*p == '/' || *p == ':') continue;
    // The cast keeps bytes above 127 from reaching tolower as negative values, which it does not
    // accept. "/opt/Game/run" becomes "optgamerun".
    name += static_cast<char>(tolower(static_cast<unsigned char>(*p)));
  }
  return TString(name.c_str());
}
