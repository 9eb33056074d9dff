// playsim --out against pictures checked by eye: the level at rest, a frame in
// the middle of a shot, the challenge with the computer thinking, and the
// small preview geometry. VANTOREL_UPDATE_GOLDEN=1 rewrites them.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/gfx/SurfacePng.h"

namespace {

int RunPlaysim(const std::string& arguments, std::string* output) {
  const std::string command = std::string(VANTOREL_BINARY_DIR) + "/bin/playsim " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return -1;
  char buffer[4096];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) output->append(buffer, n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Pixels whose channels differ by more than `tolerance` from the golden ones.
int DifferentPixels(const gfx::ArgbImage& a, const gfx::ArgbImage& b, int tolerance) {
  int n = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    for (int shift = 0; shift < 24; shift += 8) {
      const int d =
          static_cast<int>(a.pixels[i] >> shift & 0xFF) - static_cast<int>(b.pixels[i] >> shift & 0xFF);
      if (d > tolerance || d < -tolerance) {
        ++n;
        break;
      }
    }
  return n;
}

struct GoldenCase {
  const char* name;
  const char* arguments;
};

class PlaysimPicture : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(PlaysimPicture, MatchesItsGoldenImage) {
  const GoldenCase& c = GetParam();
  const std::filesystem::path out = std::filesystem::temp_directory_path() /
                                    ("playsim-" + std::to_string(::getpid()) + "-" + c.name + ".png");
  const std::string golden =
      std::string(VANTOREL_SOURCE_DIR) + "/tests/game/playdraw/golden/" + c.name + ".png";
  std::string output;
  ASSERT_EQ(RunPlaysim(std::string(c.arguments) + " --out " + out.string(), &output), 0) << output;
  gfx::ArgbImage drawn, expected;
  ASSERT_TRUE(gfx::ReadPng(out.string(), drawn));
  std::filesystem::remove(out);
  ASSERT_EQ(drawn.width, 800);
  ASSERT_EQ(drawn.height, 600);
  if (std::getenv("VANTOREL_UPDATE_GOLDEN")) {
    ASSERT_TRUE(gfx::WritePng(golden, drawn));
    GTEST_SKIP() << "rewrote " << golden;
  }
  ASSERT_TRUE(gfx::ReadPng(golden, expected)) << golden;
  ASSERT_EQ(expected.pixels.size(), drawn.pixels.size());
  // The vector units may round a blend differently; nothing more.
  EXPECT_LE(DifferentPixels(drawn, expected, 3), 200) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Play, PlaysimPicture,
    ::testing::Values(GoldenCase{"level0_rest", "0"},
                      GoldenCase{"level0_shot", "0 --seed 3 --shot 27 268 0.02 --frame 90"},
                      GoldenCase{"challenge_thinking", "9 --seed 4 --shot 10 265 0.02 --frame 200"},
                      GoldenCase{"demo_geometry", "3 --geometry 1"}),
    [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

}  // namespace
