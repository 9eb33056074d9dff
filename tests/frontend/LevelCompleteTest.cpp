// The level-complete dialog: the adventure's counters, the six result lines
// and their count-in, the score tables it writes, the host events, and where
// each button leads.
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "FrontEndFixture.h"
#include "HostPage.h"
#include "engine/prefs/TPrefs.h"
#include "engine/scores/TZnHiscores.h"
#include "engine/texture/TTexture.h"
#include "game/frontend/dialogs/LevelCompleteDialog.h"
#include "game/frontend/widgets/ImageButton.h"

namespace {

using Table = std::vector<std::pair<std::string, int>>;

class LevelCompleteTest : public FrontEndFixture {
 protected:
  void SetUp() override {
    FrontEndFixture::SetUp();
    profiles->CreateNewUser("Ann");
    gPlayState.totalScore = 10000;
    gPlayState.results = LevelResults{3, 57, 5, 12500, 1500};
  }
  void TearDown() override {
    gPlayState = GamePlayState{};
    gCorvexEdition = false;
    FrontEndFixture::TearDown();
  }

  // The local table of a score mode (-1 the adventure, else an arcade level).
  Table Scores(int mode) {
    const int kept = profiles->GetCurrentGameMode();
    profiles->SetCurrentGameMode(mode);
    Table table;
    TZnHiscores* scores = profiles->GetHiscores();
    for (int i = 0; i < scores->GetScoreCount(true); ++i) {
      char name[64] = {};
      int score = 0;
      scores->GetScore(true, i, nullptr, name, sizeof name, nullptr, &score, nullptr, 0);
      table.emplace_back(name, score);
    }
    profiles->SetCurrentGameMode(kept);
    return table;
  }
  // Presses a button the way the pointer does.
  static void Press(LevelCompleteDialog& dialog, const ImageButton& button) {
    dialog.OnMouseMove(button.x + 5, button.y + 5);
    dialog.OnMouseDown(button.x + 5, button.y + 5);
  }
  // A dialog opened after level `played` of the adventure.
  std::unique_ptr<LevelCompleteDialog> AfterAdventureLevel(int played) {
    gGameMode = 0;
    profiles->SetAdvLevelNum(played);
    return std::make_unique<LevelCompleteDialog>();
  }
};

TEST_F(LevelCompleteTest, OpeningAdvancesTheAdventureAtOnce) {
  profiles->SetOpenLevelNum(2);
  auto dialog = AfterAdventureLevel(4);
  EXPECT_EQ(profiles->GetAdvLevelNum(), 5);
  EXPECT_EQ(profiles->GetOpenLevelNum(), 4);
  EXPECT_TRUE(dialog->GetContinueButton().visible);
  EXPECT_EQ(dialog->GetQuitButton().x, 70);
  EXPECT_EQ(dialog->GetQuitButton().label, GetText("quit"));
  EXPECT_EQ(gPlayState.pointerSprite, kPointerArrow);
  dialog = AfterAdventureLevel(1);  // an older level does not lower the open one
  EXPECT_EQ(profiles->GetOpenLevelNum(), 4);

  gGameMode = 1;
  profiles->SetAdvLevelNum(7);
  LevelCompleteDialog arcade;
  EXPECT_EQ(profiles->GetAdvLevelNum(), 7);
}

TEST_F(LevelCompleteTest, ResultLinesReadTheLevelResults) {
  const char* expected[LevelCompleteDialog::kLines] = {"12,500", "57 %", "5", "3", "1,500", "24,000"};
  for (int i = 0; i < LevelCompleteDialog::kLines; ++i)
    EXPECT_STREQ(LevelCompleteDialog::ValueText(i).CStr(), expected[i]) << i;
  EXPECT_EQ(LevelCompleteDialog::TotalScore(), 24000);
}

TEST_F(LevelCompleteTest, LinesCountInOverTwoHundredTicks) {
  // Each line turns in over its own unit of the count; the first from the start.
  const struct {
    float count;
    float shares[LevelCompleteDialog::kLines];
  } cases[] = {
      {0.0f, {0, -1, -2, -3, -4, -5}},
      {0.5f, {0.5f, -0.5f, -1.5f, -2.5f, -3.5f, -4.5f}},
      {2.5f, {1, 1, 0.5f, -0.5f, -1.5f, -2.5f}},
      {6.0f, {1, 1, 1, 1, 1, 1}},
  };
  for (const auto& c : cases)
    for (int i = 0; i < LevelCompleteDialog::kLines; ++i)
      EXPECT_NEAR(LevelCompleteDialog::LineShare(c.count, i), c.shares[i], 1e-5) << c.count << " " << i;

  auto dialog = AfterAdventureLevel(4);
  for (int i = 0; i < 100; ++i) dialog->Update();
  EXPECT_NEAR(dialog->GetCount(), 3.0f, 1e-3);
  for (int i = 0; i < 99; ++i) dialog->Update();
  EXPECT_LT(dialog->GetCount(), 6.0f);
  dialog->Update();
  dialog->Update();
  EXPECT_EQ(dialog->GetCount(), 6.0f);
}

// The turn-in pictures hold their value as opaque ink on a clear ground.
TEST_F(LevelCompleteTest, ValuePicturesShowTheirText) {
  auto dialog = AfterAdventureLevel(4);
  for (int line = 0; line < LevelCompleteDialog::kLines; ++line) {
    const std::shared_ptr<TTexture>& picture = dialog->GetValueTexture(line);
    ASSERT_TRUE(picture) << line;
    EXPECT_EQ(picture->GetWidth(), 256);
    EXPECT_EQ(picture->GetHeight(), 32);
    uint32_t* pixels = nullptr;
    int pitch = 0;
    ASSERT_TRUE(picture->Lock(&pixels, &pitch));
    int ink = 0, clear = 0;
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 256; ++x) {
        const uint32_t alpha = pixels[y * pitch + x] >> 24;
        ink += alpha > 128;
        clear += alpha == 0;
      }
    picture->Unlock();
    EXPECT_GT(ink, 10) << line;
    EXPECT_GT(clear, 256 * 32 / 2) << line;
  }
}

TEST_F(LevelCompleteTest, OneCentredButtonAfterAGroupOrOutsideTheAdventure) {
  const struct {
    int mode, played;
    bool single;
  } cases[] = {{0, 4, false}, {0, 8, false}, {0, 9, true}, {0, 19, true}, {1, 9, true}, {2, 4, true}};
  for (const auto& c : cases) {
    profiles->SetConquestAnim(false);
    gGameMode = c.mode;
    profiles->SetAdvLevelNum(c.played);
    LevelCompleteDialog dialog;
    EXPECT_EQ(!dialog.GetContinueButton().visible, c.single) << c.mode << " " << c.played;
    if (!c.single) continue;
    EXPECT_EQ(dialog.GetQuitButton().x, 150);
    EXPECT_EQ(dialog.GetQuitButton().label, GetText("continue"));
  }
}

TEST_F(LevelCompleteTest, EachButtonLeadsWhereItShould) {
  const struct {
    int mode, played;
    bool quit;
    const char* screen;
    int argument;
  } cases[] = {
      {0, 3, false, "GameScreen", 4},  {0, 8, false, "StoryScreen", 0},   {0, 18, false, "StoryScreen", 0},
      {0, 3, true, "MenuScreen", 0},   {0, 9, true, "MoreInfoScreen", 1}, {0, 19, true, "MenuScreen", 0},
      {1, 5, true, "ArcadeScreen", 0}, {2, 9, true, "ArcadeScreen", 1},
  };
  for (const auto& c : cases) {
    gGameMode = c.mode;
    profiles->SetAdvLevelNum(c.played);
    LevelCompleteDialog dialog;
    Press(dialog, c.quit ? dialog.GetQuitButton() : dialog.GetContinueButton());
    EXPECT_FALSE(dialog.IsOpen()) << c.mode << " " << c.played << " " << c.quit;
    EXPECT_STREQ(dialog.GetNextScreenName().CStr(), c.screen) << c.mode << " " << c.played << " " << c.quit;
    EXPECT_EQ(dialog.GetNextScreenArgument(), c.argument);
  }
}

// Enter continues even while the pointer rests on quit.
TEST_F(LevelCompleteTest, EnterPressesOnlyTheDefaultButton) {
  auto dialog = AfterAdventureLevel(3);
  const ImageButton& quit = dialog->GetQuitButton();
  dialog->OnMouseMove(quit.x + 5, quit.y + 5);
  dialog->KeyChar(13);
  EXPECT_STREQ(dialog->GetNextScreenName().CStr(), "GameScreen");
  EXPECT_EQ(dialog->GetNextScreenArgument(), 4);
}

TEST_F(LevelCompleteTest, TheLastLevelEndsTheAdventureRun) {
  const int run = profiles->GetAdvTime();
  profiles->SetLives(1);
  auto dialog = AfterAdventureLevel(9);
  Press(*dialog, dialog->GetQuitButton());
  EXPECT_EQ(profiles->GetAdvLevelNum(), -1);
  EXPECT_EQ(profiles->GetLives(), 3);
  EXPECT_EQ(profiles->GetAdvTime(), run + 1);
  // Recorded under the finished run's label before the reset.
  EXPECT_EQ(Scores(-1), (Table{{"Ann (1)", 24000}}));
  // The next run starts with no score, and its first group with none.
  EXPECT_EQ(profiles->GetPlayerLocalScore(), 0);
  EXPECT_EQ(profiles->GetPrevScore(), 0);
}

// The conquest animation is asked for once a group of ten is done; the end of
// the adventure run after the last level clears it again.
TEST_F(LevelCompleteTest, TheConquestAnimationFollowsTheGroupsAndTheRun) {
  const struct { int played, onOpen, afterLeaving; } cases[] = {{4, 0, 0}, {9, 1, 0}, {19, 1, 1}};
  for (const auto& c : cases) {
    profiles->SetConquestAnim(true);
    auto dialog = AfterAdventureLevel(c.played);
    EXPECT_EQ(profiles->GetPrefs()->GetInt(0, "conquestanim", -1), c.onOpen) << c.played;
    Press(*dialog, dialog->GetQuitButton());
    EXPECT_EQ(profiles->GetPrefs()->GetInt(0, "conquestanim", -1), c.afterLeaving) << c.played;
  }
}

TEST_F(LevelCompleteTest, ScoresGoToTheTablesOfTheMode) {
  // Adventure: the running total, and the level's own best of score and bonus.
  auto dialog = AfterAdventureLevel(3);
  Press(*dialog, dialog->GetContinueButton());
  EXPECT_EQ(Scores(-1), (Table{{"Ann (1)", 24000}}));
  EXPECT_EQ(Scores(3), (Table{{"Ann (1)", 14000}}));
  EXPECT_EQ(profiles->GetCurrentGameMode(), -1);

  // Arcade: only the table the arcade chose.
  gGameMode = 1;
  gPlayState.totalScore = 0;
  profiles->SetCurrentGameMode(6);
  LevelCompleteDialog arcade;
  Press(arcade, arcade.GetQuitButton());
  EXPECT_EQ(Scores(6), (Table{{"Ann (1)", 14000}}));
  EXPECT_EQ(Scores(-1), (Table{{"Ann (1)", 24000}}));
}

TEST_F(LevelCompleteTest, ALevelsBestOnlyGrows) {
  const struct {
    int levelScore;
    int best;
  } steps[] = {{8000, 9500}, {6000, 9500}, {9000, 10500}};
  for (const auto& s : steps) {
    gPlayState.results.levelScore = s.levelScore;
    auto dialog = AfterAdventureLevel(3);
    Press(*dialog, dialog->GetContinueButton());
    EXPECT_EQ(Scores(3), (Table{{"Ann (1)", s.best}})) << s.levelScore;
  }
}

TEST_F(LevelCompleteTest, TheGroupsStartingScoreIsKeptOnlyInTheAdventure) {
  profiles->SetPrevScore(777);
  gGameMode = 1;
  profiles->SetAdvLevelNum(10);
  profiles->SetCurrentGameMode(4);
  {
    LevelCompleteDialog arcade;
    Press(arcade, arcade.GetQuitButton());
  }
  EXPECT_EQ(profiles->GetPrevScore(), 777);

  auto dialog = AfterAdventureLevel(19);  // advlevelnum becomes 20
  Press(*dialog, dialog->GetQuitButton());
  EXPECT_EQ(profiles->GetPrevScore(), 24000);
}

// The first web edition tells the page; the last level adds the end of the game.
class LevelCompleteHostTest : public LevelCompleteTest {
 protected:
  void SetUp() override {
    LevelCompleteTest::SetUp();
    page.Open();
  }
  void TearDown() override {
    page.Close();
    LevelCompleteTest::TearDown();
  }
  std::vector<std::string> Events() { return page.Names(); }
  HostPage page;
};

TEST_F(LevelCompleteHostTest, ThePageHearsTheScoreAndTheEnd) {
  auto dialog = AfterAdventureLevel(4);
  Press(*dialog, dialog->GetContinueButton());
  EXPECT_EQ(Events(), (std::vector<std::string>{"ScoreBroadcast", "GameBreak"}));
  dialog = AfterAdventureLevel(9);
  Press(*dialog, dialog->GetQuitButton());
  EXPECT_EQ(Events(), (std::vector<std::string>{"MaxLevelReached", "ScoreSubmit", "GameEnd", "GameBreak"}));
}

}  // namespace
