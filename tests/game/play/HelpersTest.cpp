// The game-wide helpers and the play's random source.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/text/TStringTable.h"
#include "game/play/GameHelpers.h"
#include "game/play/PlayRandom.h"

// The range differs from that of atan2: (-1, -1) gives 5/4 pi instead of -3/4 pi. The zero vector
// has a defined result too, pi / 2.
TEST(GameHelpers, AngleOfCoversMinusHalfPiToThreeHalvesPi) {
  constexpr float kPi = std::numbers::pi_v<float>;
  struct Case {
    float x, y, angle;
  } cases[] = {{0, 0, kPi / 2}, {1, 0, 0}, {0, 1, kPi / 2}, {-1, -1, 5 * kPi / 4}, {1, -1, -kPi / 4},
               {-1, 1, 3 * kPi / 4}, {0, -1, -kPi / 2}, {-1, 0, kPi}};
  for (const Case& c : cases) EXPECT_NEAR(AngleOf(c.x, c.y), c.angle, 1e-6f) << c.x << "," << c.y;
}

TEST(GameHelpers, FormatNumberGroupsFromTheRight) {
  TStringTable table;
  const char rows[] = "<Row><Cell><Data>separator</Data></Cell><Cell><Data>.</Data></Cell></Row>";
  // The length leaves out the array's closing zero.
  table.AddRows(rows, sizeof rows - 1);
  SetGameStringTable(&table);
  // The sign is not counted as a digit, so -123456 has no separator right after the minus. The
  // smallest int has no positive counterpart, so it cannot simply be negated first.
  struct Case {
    int n;
    const char* text;
  } cases[] = {{0, "0"},          {999, "999"},   {1000, "1.000"},       {1234567, "1.234.567"},
               {-1234, "-1.234"}, {-123, "-123"}, {-123456, "-123.456"}, {-2147483647 - 1, "-2.147.483.648"}};
  for (const Case& c : cases) EXPECT_STREQ(FormatNumber(c.n).CStr(), c.text) << c.n;
  // The helpers must let go of the local table before it is destroyed; without one, the separator
  // is a comma.
  SetGameStringTable(nullptr);
  EXPECT_STREQ(FormatNumber(1000).CStr(), "1,000");
}

// The character before the parenthesis goes too, whatever it is: "Bo(x)" leaves "B". With nothing
// before it, the result is empty.
TEST(GameHelpers, CutAtParenthesis) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {{"Ann (3)", "Ann"}, {"Ann", "Ann"}, {"(3)", ""}, {"Bo(x)", "B"}, {"", ""}};
  for (const Case& c : cases) EXPECT_STREQ(CutAtParenthesis(c.in).CStr(), c.out) << c.in;
}

TEST(PlayRandom, SameSeedSameSequenceAndSmallModuliAreEven) {
  SeedPlayRandom(99);
  int first[8];
  for (int& v : first) v = PlayRand();
  SeedPlayRandom(99);
  for (int v : first) EXPECT_EQ(PlayRand(), v);
  int counts[4] = {};
  for (int i = 0; i < 40000; ++i) {
    const int v = PlayRand();
    ASSERT_GE(v, 0);
    ASSERT_LE(v, kPlayRandMax);
    counts[v % 4]++;
  }
  // The standard deviation of each count is about 87, so 400 is a wide margin, and the fixed seed
  // makes each run give the same counts.
  for (int c : counts) EXPECT_NEAR(c, 10000, 400);
}
