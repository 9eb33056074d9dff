/*
 * Pins how the command-line readers parse raw text, by passing literal lines and comparing the
 * returned strings, pairs and numbers. The cases cover separators, quoting, missing values and
 * length limits. The last test also stores a line for the process with SetCommandLine, which
 * HasXkOption then reads.
 */
#include <gtest/gtest.h>

#include "engine/platform/CommandLine.h"

namespace {

// One character after "--cheat" is skipped whatever it is, so "--cheatABC" loses its A, and the
// code then runs to the next blank.
TEST(CommandLine, CheatCode) {
  const struct { const char* line; const char* code; } cases[] = {
      {"--cheat ABC DEF", "ABC"}, {"--cheatABC", "BC"}, {"-x --cheat=Q", "Q"}, {"--cheat", ""}, {"-y", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadCheatCode(c.line), c.code) << c.line;
}

TEST(CommandLine, OptionPairs) {
  using Pairs = std::vector<std::pair<TString, TString>>;
  const struct { const char* line; Pairs pairs; } cases[] = {
      {"options=a=1&b=2", {{"a", "1"}, {"b", "2"}}},
      {"options=a=1 rest", {{"a", "1"}}},
      {"options=a=1 b=2", {{"a", "1"}, {"b", "2"}}},  // a blank ends a pair, not the reading
      {"-x -options=k=v&", {{"k", "v"}}},
      {"options= a=1", {}},
      {"options=novalue", {}},
      {"options=a=", {{"a", ""}}},
      {"nothing", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadOptionPairs(c.line), c.pairs) << c.line;
}

TEST(CommandLine, WorkingFolderParentWindowAndHost) {
  TString folder;
  EXPECT_TRUE(ReadWorkingFolder("-wd=\"/home/a/My Games\" -x", &folder));
  EXPECT_EQ(folder, "/home/a/My Games");
  EXPECT_TRUE(ReadWorkingFolder("-wd=/games -x", &folder));
  EXPECT_EQ(folder, "/games");
  EXPECT_TRUE(ReadWorkingFolder("-wd=\"/unclosed", &folder));
  EXPECT_EQ(folder, "/unclosed");
  EXPECT_FALSE(ReadWorkingFolder("-x", &folder));

  uintptr_t w = 0;
  EXPECT_TRUE(ReadParentWindow("-corvex -wnd=1a2b -x", &w));
  EXPECT_EQ(w, 0x1A2Bu);
  EXPECT_TRUE(ReadParentWindow("-wnd=0", &w));
  EXPECT_EQ(w, 0u);
  // Text that is not hexadecimal still counts as found: the result is true and the handle becomes
  // 0.
  EXPECT_TRUE(ReadParentWindow("-wnd=zz", &w));
  EXPECT_EQ(w, 0u);

  EXPECT_EQ(ReadHostProgram("-host=/usr/bin/firefox -x"), "/usr/bin/firefox");
  EXPECT_EQ(ReadHostProgram(("-host=" + std::string(400, 'a')).c_str()).Length(), 259);
  // The third argument is the name's length plus one for the separator: 14 + 1 = 15 here, 11 + 1 =
  // 12 below.
  EXPECT_EQ(ReadNumberAfter("-halvo -upsell_levels 12", "-upsell_levels", 15), 12);
  EXPECT_EQ(ReadNumberAfter("-halvo -max_levels", "-max_levels", 12), -1);
  EXPECT_EQ(ReadNumberAfter("-halvo", "-max_levels", 12), -1);
}

TEST(CommandLine, KeyNamesAndJoining) {
  EXPECT_EQ(ProgramKeyName("/opt/Games/VANTOREL"), "optgamesvantorel");
  EXPECT_EQ(ProgramKeyName("c:/progra~1/game/vantorel.exe"), "cprogra~1gamevantorel.exe");
  const char* argv[] = {"vantorel", "-wd=/home/a/My Games", "two words", "-corvex"};
  // The program name is dropped, and an option's value with blanks is quoted after its equals
  // sign, the form ReadWorkingFolder accepts.
  EXPECT_EQ(JoinArguments(4, argv), "-wd=\"/home/a/My Games\" \"two words\" -corvex");
  SetCommandLine("-corvex -xk=1");
  EXPECT_TRUE(HasXkOption());
  SetCommandLine(nullptr);
  EXPECT_FALSE(HasXkOption());
}

}  // namespace
