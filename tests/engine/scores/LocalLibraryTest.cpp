// Runs from a folder that holds the test score-server library, so the store
// sends its requests there instead of the network.
#include <gtest/gtest.h>

#include "ScoresFixture.h"
#include "engine/scores/TZnHiscores.h"

namespace {

using LocalLibraryTest = ScoresFixture;

int Poll(TZnHiscores& hs, std::string* error = nullptr) {
  char buffer[256] = "";
  const int result = hs.PollServer(buffer, sizeof buffer, nullptr);  // the test library answers at once
  if (error) *error = buffer;
  return result;
}

TEST_F(LocalLibraryTest, RequestsGoToTheLibrary) {
  WriteBytes("hiscoreserver.txt", "http://127.0.0.1:1/never-used\n");
  TZnHiscores hs(false);
  hs.SetUserField(TZnHiscores::kPlayerName, "Ann");
  hs.SetUserField(TZnHiscores::kScoreType, "adv");

  hs.RequestTables();
  ASSERT_EQ(Poll(hs), TZnHiscores::kPollDone);
  char name[32];
  ASSERT_TRUE(hs.GetTableName(0, name, sizeof name));
  EXPECT_STREQ(name, "vantorel");  // the library echoes the game name

  hs.AddScore(10, true, nullptr, nullptr);
  ASSERT_TRUE(hs.SubmitScore("ann", "wrong", true));
  std::string error;
  EXPECT_EQ(Poll(hs, &error), TZnHiscores::kPollFailed);
  EXPECT_FALSE(hs.GetStoredAccount(nullptr, nullptr));

  ASSERT_TRUE(hs.SubmitScore("ann", "right", true));
  EXPECT_EQ(Poll(hs), TZnHiscores::kPollDone);

  hs.RequestScores(0);
  ASSERT_EQ(Poll(hs), TZnHiscores::kPollDone);
  char data[64];
  int score = 0, rank = 0;
  ASSERT_TRUE(hs.FindPlayerServer(&score, &rank, data, sizeof data));  // the entry marked as the account's
  EXPECT_EQ(score, 77);
  EXPECT_EQ(rank, 3);
  EXPECT_STREQ(data, "vantorel/adv/vantorel");
}

}  // namespace
