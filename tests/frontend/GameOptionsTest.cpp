// The game's own options, found anywhere in the command line.
#include <gtest/gtest.h>

#include <string>

#include "engine/services/Settings.h"
#include "game/frontend/app/GameOptions.h"
#include "game/play/GameState.h"

namespace {

// Runs the option parser over a table of command lines and checks the globals and settings it
// leaves behind. Each row pairs one line with the full expected state, so an option that disturbs
// another's result fails too. The fixture restores the same starting state before each row, which
// keeps rows independent of their order.
struct OptionsCase {
  const char* name;
  const char* line;
  const char* url;
  const char* anon;   // "hiscoreanon" afterwards
  const char* local;  // "hiscorelocal" afterwards
  bool corvex, cheat, nimbo;
};

// The settings file had hiscoreanon 0 and hiscorelocal 1 ("-" below: as it had).
const OptionsCase kCases[] = {
    {"EmptyLine", "", "", "0", "1", false, false, false},
    {"AnonTwoIsAnonymousAndLocal", "-anon 2", "", "1", "1", false, false, false},
    {"AnonOneIsAnonymousOnly", "-anon 1", "", "1", "0", false, false, false},
    {"AnonZeroAmongOthers", "-wnd=1f -anon 0 -corvex", "", "0", "0", true, false, false},
    {"AnonOutOfRangeIsIgnored", "-anon 7", "", "0", "1", false, false, false},
    {"AnonWithoutValueIsIgnored", "-wnd=1f -anon", "", "0", "1", false, false, false},
    {"AnonGluedToItsValueIsIgnored", "-anon2", "", "0", "1", false, false, false},
    {"UrlThenCorvex", "-url=abc/def -corvex", "abc/def", "0", "1", true, false, false},
    {"CorvexAsPrefixOfAWord", "-corvexx", "", "0", "1", true, false, false},
    {"UrlInsideAWord", "x-url=http://a.example/b?c=1&d", "http://a.example/b?c=1&d", "0", "1", false, false,
     false},
    {"CheatNimboAndEmptyUrl", "-cheat -nimbo -url=", "", "0", "1", false, true, true},
    {"CheatWithAValue", "--cheat=QWERTY", "", "0", "1", false, true, false},
};

class GameOptionsTest : public ::testing::TestWithParam<OptionsCase> {
 protected:
  void SetUp() override {
    gDownloadUrl = TString();
    gCorvexEdition = gCheatsEnabled = gNimboEdition = false;
    // No accepted -anon value gives this 0/1 pair (0 gives 0/0, 1 gives 1/0, 2 gives 1/1), so an
    // ignored option can be told from an applied one.
    SetConfig("hiscoreanon", "0");
    SetConfig("hiscorelocal", "1");
  }
  void TearDown() override {
    // Resets the globals for later tests. It also writes both settings again, so ClearSettings has
    // to come after it.
    SetUp();
    ClearSettings();
  }
};

TEST_P(GameOptionsTest, ReadsTheLine) {
  const OptionsCase& c = GetParam();
  ParseGameOptions(c.line);
  // Wrapped in std::string to compare the characters, not the pointers.
  EXPECT_EQ(std::string(gDownloadUrl.CStr()), c.url);
  EXPECT_EQ(std::string(GetConfig("hiscoreanon").CStr()), c.anon);
  EXPECT_EQ(std::string(GetConfig("hiscorelocal").CStr()), c.local);
  EXPECT_EQ(gCorvexEdition, c.corvex);
  EXPECT_EQ(gCheatsEnabled, c.cheat);
  EXPECT_EQ(gNimboEdition, c.nimbo);
}

INSTANTIATE_TEST_SUITE_P(Lines, GameOptionsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<OptionsCase>& info) {
                           // Becomes part of the test's name, so row names must be unique and hold
                           // only letters, digits or underscores.
                           return std::string(info.param.name);
                         });

}  // namespace
