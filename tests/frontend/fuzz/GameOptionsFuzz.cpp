// The game's options from any command line (a host page builds it from page
// parameters): the options read, the download address never longer than the
// line, and the score settings only ever "0" or "1".
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/services/Settings.h"
#include "game/frontend/app/GameOptions.h"
#include "game/play/GameState.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);  // stops at the first zero, as argv does
  gDownloadUrl = TString();
  SetConfig("hiscoreanon", "0");
  SetConfig("hiscorelocal", "1");
  ParseGameOptions(line.c_str());
  if (gDownloadUrl.Length() > static_cast<int>(strlen(line.c_str()))) abort();
  for (const char* name : {"hiscoreanon", "hiscorelocal"}) {
    const TString value = GetConfig(name);
    if (strcmp(value.CStr(), "0") != 0 && strcmp(value.CStr(), "1") != 0) abort();
  }
  return 0;
}
