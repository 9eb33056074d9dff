// playsim on small levels whose outcome follows from the rules by hand.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

std::string RunPlaysim(const std::string& arguments, int* status) {
  const std::string command = std::string(VANTOREL_BINARY_DIR) + "/bin/playsim " + arguments + " 2>&1";
  std::string output;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
  const int raw = pclose(pipe);
  *status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  return output;
}

// The step counts are left out: only what the rules decide is compared.
std::string WithoutSteps(std::string text) {
  for (size_t at; (at = text.find(" steps ")) != std::string::npos;) {
    size_t end = at + 7;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    text.erase(at, end - at);
  }
  return text;
}

std::string WriteLevel(const std::string& name, const std::string& text) {
  const auto path = std::filesystem::temp_directory_path() / ("playsim-rules-" + name + ".txt");
  std::ofstream(path) << text;
  return path.string();
}

}  // namespace

// Written from the rules: equal balls meeting head-on swap speeds, so the
// marble stops and the ball flies off the top (first ball of a shot: 200); a
// marble shot straight down leaves the board; a won level with one shot,
// 8 marbles and a combo of 1 gives 200 / 10000 * 100 * 8 * 1 = 16.
TEST(PlaysimRules, ScriptedShotsGiveTheResultsTheRulesPredict) {
  const std::string single = WriteLevel("single", "kind normal\nball 0.4375 0.5 0.03 colour 1\n");
  const std::string duel = WriteLevel("duel",
                                      "kind challenge\n"
                                      "ball 0.3 0.3 0.0311 side opponent\nball 0.7 0.3 0.0311 side opponent\n"
                                      "ball 0.3 0.8 0.0311 side player\nball 0.7 0.8 0.0311 side player\n");
  struct Case {
    std::string args;
    std::string expected;  // the start of the output, step counts left out
  } cases[] = {
      {single + " --shot 4 270 0.02",
       "level " + single + " normal: 1 balls, 8 marbles, 0 walls, 0 holes, 0 teleports\n"
       "shot 1: ball 4 angle 270 speed 0.02\n"
       "  out: 0\n"
       "  lost 0 combo 1 score 200 total 200\n"
       "  marbles 8 balls 0\n"
       "level complete: score 200 accuracy 100 marbles 8 max combo 1 bonus 16\n"},
      {single + " --shot 4 90 0.02",
       "level " + single + " normal: 1 balls, 8 marbles, 0 walls, 0 holes, 0 teleports\n"
       "shot 1: ball 4 angle 90 speed 0.02\n"
       "  out: 4\n"
       "  lost 1 combo 0 score 0 total 0\n"
       "  marbles 7 balls 1\n"
       "unfinished: marbles 7 balls 1 score 0\n"},
      {duel + " --shot 2 270 0.02",
       "level " + duel + " challenge: 2 balls, 2 marbles, 0 walls, 0 holes, 0 teleports\n"
       "shot 1: ball 2 angle 270 speed 0.02\n"
       "  turn: computer\n"
       "  out: 0\n"
       "  lost 0 combo 1 score 200 total 200\n"
       "  marbles 2 balls 1\n"
       "computer: ball 0 "},
  };
  for (const Case& c : cases) {
    int status = -1;
    const std::string output = WithoutSteps(RunPlaysim(c.args, &status));
    EXPECT_EQ(status, 0) << output;
    EXPECT_EQ(output.substr(0, c.expected.size()), c.expected) << output;
  }
  std::filesystem::remove(single);
  std::filesystem::remove(duel);
}

// The searched shots stop once no ball is left to knock out: a spare shot
// would only lower the accuracy.
TEST(PlaysimRules, TheSearchFiresNoShotOnceTheBoardIsClear) {
  const std::string single = WriteLevel("clear", "kind normal\nball 0.4375 0.5 0.03 colour 1\n");
  int status = -1;
  const std::string output = RunPlaysim(single + " --shot 4 270 0.02 --auto 5", &status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_EQ(output.find("shot 2:"), std::string::npos) << output;
  EXPECT_NE(output.find("level complete: score 200 accuracy 100 "), std::string::npos) << output;
  std::filesystem::remove(single);
}

// Every normal level of ours can be cleared: the searched shots win it within
// a fixed number of shots whatever the seed. A level where they cannot has a
// trap in its design (a ball that comes to rest where no shot reaches it
// without losing the marble too).
class OurLevel : public ::testing::TestWithParam<int> {};

TEST_P(OurLevel, IsClearedBySearchedShotsForEverySeed) {
  constexpr int kShots = 30;
  for (int seed : {1, 2, 3}) {
    int status = -1;
    const std::string output = RunPlaysim(
        std::to_string(GetParam()) + " --auto " + std::to_string(kShots) + " --seed " + std::to_string(seed),
        &status);
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("level complete: score"), std::string::npos)
        << "level " << GetParam() << " seed " << seed << "\n"
        << output.substr(output.rfind("\nshot") + 1);
  }
}

INSTANTIATE_TEST_SUITE_P(Levels, OurLevel, ::testing::Range(0, 9),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return "Level" + std::to_string(info.param);
                         });
