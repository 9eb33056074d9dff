/*
 * Turns the command line into global values and two settings, looking for each option separately,
 * so their order does not matter and an absent option leaves its value untouched.
 */
#include "game/frontend/app/GameOptions.h"

#include <cstring>

#include "engine/services/Settings.h"
#include "game/play/GameState.h"

TString gDownloadUrl;
bool gNimboEdition = false;

namespace {

// The "-anon " digit: which scores are anonymous and which stay local.
void ApplyAnonymity(char digit) {
  const char* anon = nullptr;
  const char* local = nullptr;
  switch (digit) {
    case '0':
      anon = "0", local = "0";
      break;
    case '1':
      anon = "1", local = "0";
      break;
    case '2':
      anon = "1", local = "1";
      break;
    default:
      return;
  }
  SetConfig(TString("hiscoreanon"), TString(anon));
  SetConfig(TString("hiscorelocal"), TString(local));
}

}  // namespace

void ParseGameOptions(const char* commandLine) {
  const char* line = commandLine ? commandLine : "";
  if (const char* url = strstr(line, "-url=")) {
    url += 5;
    // The address ends at the next blank or at the end of the line: "-url=abc -cheat" adds "abc".
    gDownloadUrl += TString(url, static_cast<unsigned>(strcspn(url, " ")));
  }
  // "-anon " is six characters long, so anon[6] is the one after the blank. At the end of the line
  // that is the terminating zero, which ApplyAnonymity ignores.
  if (const char* anon = strstr(line, "-anon ")) ApplyAnonymity(anon[6]);
  if (strstr(line, "-corvex")) gCorvexEdition = true;
  if (strstr(line, "-cheat")) gCheatsEnabled = true;
  if (strstr(line, "-nimbo")) gNimboEdition = true;
}
