// The story screen: which story and place a level shows, and where play leads.
#include <string>

#include "FrontEndFixture.h"
#include "game/frontend/screens/StoryScreen.h"
#include "game/frontend/widgets/ImageButton.h"

namespace {

// Sets level numbers on the fixture's shared profile, builds a screen from them, then checks its
// labels or the screen it asks for after a press. The profile has to be set before the screen is
// built, and pressing play can write a new level back to it.
class StoryScreenTest : public FrontEndFixture {
 protected:
  static std::string Name(const TString& text) { return text.CStr(); }
};

// Stories advance every ten levels, as (level + 1) / 10 held within 0 to 10: level 8 gives 0, 9
// gives 1, 150 gives 10. The place runs one behind the story but not below 0, so level 19 shows
// story2 with location01.
TEST_F(StoryScreenTest, StoryAndPlaceByLevel) {
  const struct {
    int level;
    const char* story;
    const char* place;
  } cases[] = {
      {-1, "story0", "location00"},  {0, "story0", "location00"},    {8, "story0", "location00"},
      {9, "story1", "location00"},   {19, "story2", "location01"},   {49, "story5", "location04"},
      {99, "story10", "location09"}, {150, "story10", "location09"}, {-30, "story0", "location00"},
  };
  for (const auto& c : cases) {
    profiles->SetAdvLevelNum(c.level);
    StoryScreen screen;
    EXPECT_EQ(Name(screen.GetStoryLabel()), c.story) << c.level;
    EXPECT_EQ(Name(screen.GetPlaceLabel()), c.place) << c.level;
  }
  // Every story and place the screen can show is in the shipped table.
  for (int n = 0; n <= StoryScreen::kLastStory; ++n) {
    EXPECT_NE(Name(GetText(TString::Format("story%d", n))), "#####") << n;
    // Stories run one further than places: story10 still shows location09.
    if (n < 10) {
      EXPECT_NE(Name(GetText(TString::Format("location%02d", n))), "#####") << n;
    }
  }
}

TEST_F(StoryScreenTest, PlayStartsTheAdventure) {
  const struct {
    int level, open;
    const char* screen;
    int argument;
  } cases[] = {
      {-1, -1, "HowToPlayScreen", 1},  // a fresh profile sees the rules first
      {-1, 0, "HowToPlayScreen", 1},
      {-1, 12, "GameScreen", 0},  // a new run of a player who knows the game
      {29, 31, "GameScreen", 29},
  };
  for (const auto& c : cases) {
    profiles->SetAdvLevelNum(c.level);
    profiles->SetOpenLevelNum(c.open);
    // Starts from a nonzero mode so that the check for 0 below proves the press reset it.
    gGameMode = 1;
    StoryScreen screen;
    screen.SetFade(0);
    const ImageButton& play = screen.GetPlayButton();
    EXPECT_EQ(play.x, 330);
    EXPECT_EQ(play.y, 550);
    // The move puts the button in its hover state, without which the press would not count.
    screen.MouseMove(play.x + 5, play.y + 5);
    screen.MouseDown(play.x + 5, play.y + 5);
    EXPECT_FALSE(screen.IsActive()) << c.level;
    EXPECT_EQ(Name(screen.GetNextScreenName()), c.screen) << c.level;
    EXPECT_EQ(screen.GetNextScreenArgument(), c.argument) << c.level;
    EXPECT_EQ(gGameMode, 0);
    // Level -1 becomes 0 on play, while a run under way, such as 29, keeps its level.
    EXPECT_EQ(profiles->GetAdvLevelNum(), c.level == -1 ? 0 : c.level);
  }
}

TEST_F(StoryScreenTest, EnterAndEscapePressPlay) {
  for (int key : {13, 27}) {
    // Set again for each key, because pressing play changes the stored level.
    profiles->SetAdvLevelNum(-1);
    StoryScreen screen;
    screen.SetFade(0);
    screen.KeyChar(key);
    EXPECT_EQ(Name(screen.GetNextScreenName()), "HowToPlayScreen") << key;
  }
  StoryScreen screen;
  screen.KeyChar('A');
  EXPECT_TRUE(screen.IsActive());
}

}  // namespace
