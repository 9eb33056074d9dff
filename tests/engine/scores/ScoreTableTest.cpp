/*
 * Checks where InsertScore puts a new row and how the rows are ranked, on small tables built in
 * memory. Table makes a ranked table from bare scores, Entry makes the row to insert, and Scores
 * and Ranks each pull out one column, so that a whole table is compared in a single expectation.
 * Rows are expected highest score first, with tied rows sharing the rank of the first of them.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/scores/ScoreTable.h"

namespace {

// Names follow from the scores, so equal scores give rows of equal name: two 90s are both "p90".
// Callers list the scores highest first.
ScoreTable Table(std::vector<int> scores) {
  ScoreTable t;
  for (int s : scores) {
    ScoreEntry e;
    e.score = s;
    e.name = TString::Format("p%d", s);
    t.entries.push_back(e);
  }
  RankScores(&t.entries);
  return t;
}

ScoreEntry Entry(int score, const char* name, const char* guid = "new") {
  ScoreEntry e;
  e.score = score;
  e.name = name;
  e.guid = guid;
  return e;
}

std::vector<int> Scores(const ScoreTable& t) {
  std::vector<int> out;
  for (const auto& e : t.entries) out.push_back(e.score);
  return out;
}
std::vector<int> Ranks(const ScoreTable& t) {
  std::vector<int> out;
  for (const auto& e : t.entries) out.push_back(e.rank);
  return out;
}

TEST(ScoreTableTest, InsertsBelowEqualScoresAndRanksTies) {
  const struct {
    int add;
    std::vector<int> scores, ranks;
    int newAt;
  } cases[] = {
      {50, {100, 90, 90, 80, 50}, {1, 2, 2, 4, 5}, 4},
      {90, {100, 90, 90, 90, 80}, {1, 2, 2, 2, 5}, 3},
      {100, {100, 100, 90, 90, 80}, {1, 1, 3, 3, 5}, 1},
      {101, {101, 100, 90, 90, 80}, {1, 2, 3, 3, 5}, 0},
  };
  for (const auto& c : cases) {
    ScoreTable t = Table({100, 90, 90, 80});
    // Adding 90 to 100, 90, 90, 80 must put "me" at index 3, behind both older 90s. The three
    // share rank 2 and the 80 gets rank 5, because a rank counts the rows above and not the
    // distinct scores.
    InsertScore(&t, Entry(c.add, "me"), false);
    EXPECT_EQ(Scores(t), c.scores) << c.add;
    EXPECT_EQ(Ranks(t), c.ranks) << c.add;
    EXPECT_STREQ(t.entries[c.newAt].name.CStr(), "me") << c.add;
  }
}

TEST(ScoreTableTest, OneEntryPerPlayerKeepsTheBestAndItsGuid) {
  ScoreTable t = Table({100, 90, 80});
  t.entries[2] = Entry(70, "ann", "annguid");
  InsertScore(&t, Entry(60, "ann"), true);
  EXPECT_EQ(Scores(t), (std::vector<int>{100, 90, 70}));

  // 95 beats the stored 70, so ann's row moves up to index 1 instead of a second one appearing. It
  // must keep "annguid" and not take the "new" that Entry fills in by default.
  InsertScore(&t, Entry(95, "ann"), true);
  EXPECT_EQ(Scores(t), (std::vector<int>{100, 95, 90}));
  EXPECT_EQ(t.entries[1].rank, 2);
  EXPECT_STREQ(t.entries[1].guid.CStr(), "annguid");

  InsertScore(&t, Entry(95, "bob"), false);  // without the switch a player may appear twice
  InsertScore(&t, Entry(96, "bob"), false);
  EXPECT_EQ(Scores(t), (std::vector<int>{100, 96, 95, 95, 90}));
}

TEST(ScoreTableTest, FullTableDropsItsLastRow) {
  std::vector<int> full;
  for (int i = 0; i < kMaxLocalScores; ++i) full.push_back(1000 - i);
  ScoreTable t = Table(full);
  InsertScore(&t, Entry(1, "low"), false);
  EXPECT_EQ(Scores(t), full);  // the new row falls off

  InsertScore(&t, Entry(2000, "top"), false);
  ASSERT_EQ(t.entries.size(), static_cast<size_t>(kMaxLocalScores));
  EXPECT_EQ(t.entries.front().score, 2000);
  // The full table ran down to 1000 - kMaxLocalScores + 1. The 2000 on top pushes that row out, so
  // the last score left is one higher.
  EXPECT_EQ(t.entries.back().score, 1000 - kMaxLocalScores + 2);
  EXPECT_EQ(t.entries.back().rank, kMaxLocalScores);
}

}  // namespace
