// The arcade screen: the lock by the adventure's progress, the ring of single
// levels, the cheat word, the silent preview, the fade around a level change
// and what the play button starts.
#include <climits>
#include <string>

#include "FrontEndFixture.h"
#include "engine/scores/TZnHiscores.h"
#include "game/frontend/screens/ArcadeScreen.h"
#include "game/frontend/widgets/ImageButton.h"
#include "game/play/PlayField.h"

namespace {

class ArcadeTest : public FrontEndFixture {
 protected:
  void SetUp() override {
    FrontEndFixture::SetUp();
    gCheatsEnabled = false;
    gCorvexEdition = false;
    profiles->CreateNewUser("Ann");
  }
  void TearDown() override {
    gCheatsEnabled = false;
    SetFieldGeometry(0);
    FrontEndFixture::TearDown();
  }
  static void Press(CScreen& screen, const ImageButton& button) {
    screen.MouseMove(button.x + 2, button.y + 2);
    screen.MouseDown(button.x + 2, button.y + 2);
  }
  // Ticks until the preview leaves `phase`; answers how many it took.
  static int TicksIn(ArcadeScreen& screen, int phase) {
    int n = 0;
    while (screen.GetPhase() == phase && n < 1000) Tick(screen, 1), ++n;
    return n;
  }
  static void Type(CScreen& screen, const char* keys) {
    for (const char* k = keys; *k; ++k) screen.KeyChar(std::toupper(static_cast<unsigned char>(*k)));
  }
};

TEST_F(ArcadeTest, LevelsLockUntilTheAdventureReachesThem) {
  struct Case {
    int mode, openLevel;
    bool locked;
  };
  for (const Case& c : {Case{0, -1, true}, Case{0, 0, false}, Case{1, 8, true}, Case{1, 9, false}}) {
    profiles->SetOpenLevelNum(c.openLevel);
    ArcadeScreen screen(c.mode);
    EXPECT_EQ(screen.GetSelectedLevel(), c.mode == 1 ? 9 : 0);
    EXPECT_EQ(screen.IsLocked(), c.locked) << c.mode << " " << c.openLevel;
    EXPECT_EQ(screen.Button(ArcadeScreen::kPlay).enabled, !c.locked);
    EXPECT_EQ(screen.Button(ArcadeScreen::kPrevious).visible, c.mode == 0);
  }
}

// Enter and Escape stand for their own buttons only: Escape with the pointer
// resting on play goes back, and Enter on a locked level leaves play unarmed,
// so that a click on an arrow once the level opens does not start the game.
TEST_F(ArcadeTest, AKeyPressesOnlyItsOwnButtonAndArmsNoDisabledOne) {
  profiles->SetOpenLevelNum(0);
  {
    ArcadeScreen screen(0);
    const ImageButton& play = screen.Button(ArcadeScreen::kPlay);
    screen.MouseMove(play.x + 2, play.y + 2);
    screen.KeyChar(27);
    EXPECT_EQ(screen.GetNextScreenName(), TString("MenuScreen"));
  }
  profiles->SetArcadeSingleLevel(8);
  ArcadeScreen screen(0);
  ASSERT_TRUE(screen.IsLocked());
  screen.KeyChar(13);
  EXPECT_TRUE(screen.IsActive());
  const ImageButton& next = screen.Button(ArcadeScreen::kNext);
  Press(screen, next);  // on to level 0, which is open
  TicksIn(screen, ArcadeScreen::kFadingOut);
  Tick(screen, 1);
  ASSERT_FALSE(screen.IsLocked());
  screen.MouseDown(next.x + 2, next.y + 2);  // the pointer has not moved
  EXPECT_TRUE(screen.IsActive()) << screen.GetNextScreenName().CStr();
}

// The best line: the player's own score in the selected level's table, with
// thousands separators, or dashes while there is none.
TEST_F(ArcadeTest, ThePersonalBestIsThePlayersScoreInTheLevelsTable) {
  TZnHiscores& store = *profiles->GetHiscores();
  profiles->SetCurrentGameMode(3);
  store.AddScore(12345, true, nullptr, nullptr);
  profiles->SetCurrentGameMode(4);
  store.SetUserField(TZnHiscores::kPlayerName, "Bo (1)");
  store.AddScore(999, true, nullptr, nullptr);
  profiles->UpdatePlayerLabel();
  profiles->SetOpenLevelNum(8);
  const struct {
    int level;
    const char* best;
  } cases[] = {{3, "12,345"}, {4, "---"}, {5, "---"}};
  for (const auto& c : cases) {
    profiles->SetArcadeSingleLevel(c.level);
    ArcadeScreen screen(0);
    EXPECT_EQ(std::string(screen.GetBest().CStr()),
              std::string(GetText("personal best").CStr()) + ": " + c.best)
        << c.level;
  }
}

TEST_F(ArcadeTest, SingleLevelsFormARingAndEachStepFadesThePreviewOutAndIn) {
  ArcadeScreen screen(0);
  EXPECT_NEAR(TicksIn(screen, ArcadeScreen::kFadingIn), 100, 1);
  Press(screen, screen.Button(ArcadeScreen::kPrevious));
  EXPECT_EQ(profiles->GetArcadeSingleLevel(), 8);
  EXPECT_NEAR(TicksIn(screen, ArcadeScreen::kFadingOut), 100, 1);
  EXPECT_EQ(screen.GetPhase(), ArcadeScreen::kRebuild);
  Tick(screen, 1);
  EXPECT_EQ(screen.GetPhase(), ArcadeScreen::kFadingIn);
  EXPECT_EQ(screen.GetSelectedLevel(), 8);
  EXPECT_EQ(std::string(screen.GetTitle().CStr()), std::string(GetText("level").CStr()) + " 1-9");
  TicksIn(screen, ArcadeScreen::kFadingIn);
  Press(screen, screen.Button(ArcadeScreen::kNext));
  EXPECT_EQ(profiles->GetArcadeSingleLevel(), 0);
}

// Each arrow at and next to both ends of the ring: only a step past an end
// wraps to the other end.
TEST_F(ArcadeTest, ArrowsStepThroughTheRingAndWrapOnlyPastItsEnds) {
  const struct {
    int from, button, to;
  } steps[] = {
      {0, ArcadeScreen::kNext, 1}, {1, ArcadeScreen::kPrevious, 0}, {0, ArcadeScreen::kPrevious, 8},
      {7, ArcadeScreen::kNext, 8}, {8, ArcadeScreen::kPrevious, 7}, {8, ArcadeScreen::kNext, 0},
  };
  for (const auto& s : steps) {
    profiles->SetArcadeSingleLevel(s.from);
    ArcadeScreen screen(0);
    Press(screen, screen.Button(s.button));
    EXPECT_EQ(profiles->GetArcadeSingleLevel(), s.to)
        << s.from << (s.button == ArcadeScreen::kNext ? " next" : " previous");
  }
}

// A stored single level outside the ring (a damaged or foreign profile) reads
// as the nearer end, for the preview, the title, the lock and the arrows.
TEST_F(ArcadeTest, AStoredLevelOutsideTheRingReadsAsItsNearerEnd) {
  profiles->SetOpenLevelNum(7);
  const struct { int stored, shown; } cases[] = {{-1, 0}, {INT_MIN, 0}, {9, 8}, {INT_MAX, 8}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.stored);
    profiles->SetArcadeSingleLevel(c.stored);
    ArcadeScreen screen(0);
    EXPECT_EQ(screen.GetSelectedLevel(), c.shown);
    EXPECT_EQ(std::string(screen.GetTitle().CStr()),
              std::string(GetText("level").CStr()) + " 1-" + std::to_string(c.shown + 1));
    EXPECT_EQ(screen.IsLocked(), c.shown > 7);
    Press(screen, screen.Button(ArcadeScreen::kNext));
    EXPECT_EQ(profiles->GetArcadeSingleLevel(), c.shown == 8 ? 0 : c.shown + 1);
  }
}

// The mode heading shows at its 1.3 scale, and the title of the last level
// stands whole between the level arrows (drawn hidden here, so that only text
// shows there).
TEST_F(ArcadeTest, TheModeHeadingShowsAndNoArrowHidesTheLevelNumber) {
  profiles->SetArcadeSingleLevel(8);
  ArcadeScreen screen(0);
  TicksIn(screen, ArcadeScreen::kFadingIn);
  screen.Button(ArcadeScreen::kPrevious).visible = false;
  screen.Button(ArcadeScreen::kNext).visible = false;
  const gfx::ArgbImage frame = DrawScreen(screen);
  auto textPixels = [&](int left, int top, int right, int bottom) {
    int n = 0;
    for (int y = top; y < bottom; ++y)
      for (int x = left; x < right; ++x) {
        const uint32_t p = Rgb(frame, x, y);
        const int r = int(p >> 16), g = int(p >> 8 & 0xFF), b = int(p & 0xFF);
        n += r < 175 && r > g + 35 && g > b;
      }
    return n;
  };
  EXPECT_GT(textPixels(250, 37, 550, 67), 100);  // "SINGLE MODE"
  const auto& previous = screen.Button(ArcadeScreen::kPrevious);
  const int gapLeft = previous.x + previous.Width(), gapRight = screen.Button(ArcadeScreen::kNext).x;
  EXPECT_GT(textPixels(gapLeft, 400, gapRight, 430), 100);
  EXPECT_EQ(textPixels(200, 400, gapLeft, 430) + textPixels(gapRight, 400, 600, 430), 0);
  if (HasFailure()) SaveFrame(frame, "arcade-texts");
}

TEST_F(ArcadeTest, TheChallengeIsTitledAsTheTenthLevelOfItsPlace) {
  ArcadeScreen screen(1);
  EXPECT_EQ(std::string(screen.GetTitle().CStr()), std::string(GetText("level").CStr()) + " 1-10");
  EXPECT_EQ(std::string(screen.GetPlace().CStr()), std::string(GetText("location00").CStr()));
}

TEST_F(ArcadeTest, TheCheatWordOpensEveryLevelOnlyWithCheatsOn) {
  for (bool cheats : {false, true}) {
    gCheatsEnabled = cheats;
    profiles->SetOpenLevelNum(-1);
    ArcadeScreen screen(0);
    Type(screen, "xxObElIsK");
    EXPECT_EQ(profiles->GetOpenLevelNum(), cheats ? 99 : -1);
    EXPECT_EQ(screen.GetPhase(), cheats ? ArcadeScreen::kFadingOut : ArcadeScreen::kFadingIn);
    if (cheats) TicksIn(screen, ArcadeScreen::kFadingOut), Tick(screen, 1);
    EXPECT_EQ(screen.IsLocked(), !cheats);
  }
}

TEST_F(ArcadeTest, ThePreviewIsSilentAndSpendsNothing) {
  int sounds = 0;
  struct CountingSink : SoundSink {
    int* count;
    void PlaySound(int) override { ++*count; }
  } sink;
  sink.count = &sounds;
  SetGameSoundSink(&sink);
  profiles->SetLives(3);
  gPlayState.totalScore = 0;
  ArcadeScreen screen(0);
  ASSERT_NE(screen.GetPreview(), nullptr);
  EXPECT_TRUE(screen.GetPreview()->mSimulation);
  Tick(screen, 600);
  SetGameSoundSink(nullptr);
  EXPECT_EQ(sounds, 0);
  EXPECT_EQ(profiles->GetLives(), 3);
  EXPECT_EQ(gPlayState.totalScore, 0);
  EXPECT_EQ(gFieldGeometry.fieldWidth, [] {
    SetFieldGeometry(1);
    return gFieldGeometry.fieldWidth;
  }());
}

TEST_F(ArcadeTest, PlayStartsTheGameScreenInTheModesArcadeKind) {
  profiles->SetOpenLevelNum(99);
  for (int mode : {0, 1}) {
    gGameMode = 0;
    ArcadeScreen screen(mode);
    Press(screen, screen.Button(ArcadeScreen::kPlay));
    EXPECT_EQ(gGameMode, mode == 1 ? 2 : 1);
    EXPECT_EQ(std::string(screen.GetNextScreenName().CStr()), "GameScreen");
    EXPECT_EQ(screen.GetNextScreenArgument(), mode == 1 ? 9 : 0);
  }
  ArcadeScreen locked(0);
  profiles->SetOpenLevelNum(-1);
  locked.UpdateLock();
  Press(locked, locked.Button(ArcadeScreen::kPlay));
  EXPECT_TRUE(locked.IsActive());  // a locked level does not start
  locked.KeyChar(27);
  EXPECT_EQ(std::string(locked.GetNextScreenName().CStr()), "MenuScreen");
}

}  // namespace
