// The game screen and the game menu: the field in its slot, pause, the game
// menu, the computer's turn, lives and game over, and where each path leads.
#include "FrontEndFixture.h"
#include "HostPage.h"
#include "engine/scores/TZnHiscores.h"
#include "game/frontend/app/TAppWindow.h"
#include "game/frontend/dialogs/GameMenuDialog.h"
#include "game/frontend/dialogs/LevelCompleteDialog.h"
#include "game/frontend/screens/GameScreen.h"
#include "game/frontend/screens/PlayFieldSlot.h"
#include "game/frontend/widgets/ImageButton.h"
#include "game/play/Intellect.h"
#include "game/play/PlayField.h"
#include "game/playdraw/GameDrawing.h"
#include "game/playdraw/MusicPlayer.h"

namespace {

constexpr int kChallengeLevel = 9;

class GameScreenTest : public FrontEndFixture {
 protected:
  void SetUp() override {
    FrontEndFixture::SetUp();
    profiles->CreateNewUser("Ann");
  }
  void TearDown() override {
    DropPlayField();
    SetPointerInside(false);
    gPlayState = GamePlayState{};
    gCheatsEnabled = gCorvexEdition = false;
    FrontEndFixture::TearDown();
  }

  // Ticks until `done` or `limit` ticks; answers the ticks taken.
  template <typename F>
  static int TickUntil(CScreen& screen, F done, int limit) {
    int ticks = 0;
    while (!done() && ticks < limit) {
      screen.UpdateDialogs();
      ++ticks;
    }
    return ticks;
  }
  static void Click(CScreen& screen, const ImageButton& button) {
    screen.MouseMove(button.x + 5, button.y + 5);
    screen.MouseDown(button.x + 5, button.y + 5);
  }
  static void TakeMarbles(PlayField& field) {
    std::erase_if(field.mBalls, [](const Ball& b) { return b.mOwner; });
    field.mSlots.clear();
    field.mLauncher.Select(-1);
  }
  // Runs the game over to its end and answers the screen asked for next.
  std::string LoseLevel(GameScreen& screen) {
    TakeMarbles(*GetPlayField());
    TickUntil(
        screen, [&] { return !screen.IsActive(); }, 400);
    return screen.GetNextScreenName().CStr();
  }
};

TEST_F(GameScreenTest, BuildsItsFieldOnceAndKeepsItOnlyForTheHelpPages) {
  auto screen = std::make_unique<GameScreen>(3);
  PlayField* field = GetPlayField();
  ASSERT_TRUE(field);
  EXPECT_EQ(GetPlayFieldLevel(), 3);
  EXPECT_EQ(field->mLevel, 3);
  field->mLevelScore = 1234;
  screen->RequestScreen("HowToPlayScreen", 2);
  screen.reset();
  ASSERT_EQ(GetPlayField(), field);  // the help pages come back to it

  screen = std::make_unique<GameScreen>(0);  // the argument no longer picks the level
  EXPECT_EQ(GetPlayField(), field);
  EXPECT_EQ(field->mLevelScore, 1234);
  screen->RequestScreen("GameScreen", 4);
  screen.reset();
  EXPECT_EQ(GetPlayField(), nullptr);  // the next game screen starts afresh

  const struct {
    const char* next;
    bool kept;
  } rules[] = {{"GameScreen", true}, {"HowToPlayScreen", true}, {"MenuScreen", false}, {"", false}};
  for (const auto& r : rules) {
    BuildPlayField(1);
    KeepPlayFieldOnlyFor(r.next);
    EXPECT_EQ(GetPlayField() != nullptr, r.kept) << r.next;
  }
}

// A field kept for the help pages is dropped when they lead anywhere but back
// to the game (the page's menu request, say), whichever screen is leaving.
TEST_F(GameScreenTest, AScreenChangeKeepsTheFieldOnlyForTheGameOrTheHelpPages) {
  for (const char* next : {"MenuScreen", "HowToPlayScreen", "GameScreen"}) {
    TAppWindow window;
    PlayField* field = &BuildPlayField(2);
    auto helpPages = std::make_unique<CScreen>();
    helpPages->RequestScreen(next, 0);
    window.SetScreen(std::move(helpPages));
    window.ChangeScreen();
    EXPECT_EQ(GetPlayField() == field, std::string(next) != "MenuScreen") << next;
    EXPECT_EQ(dynamic_cast<GameScreen*>(window.GetScreen()) != nullptr, std::string(next) == "GameScreen");
  }
  EXPECT_EQ(GetPlayField(), nullptr);  // and the window takes it along when it goes
}

// A game screen that builds its field starts the music's track 0.
TEST_F(GameScreenTest, ANewBoardStartsMusicTrackZero) {
  GetMusicPlayer().SwitchTo(-1);
  GameScreen screen(0);
  EXPECT_EQ(GetMusicPlayer().mCurrent, 0);
}

TEST_F(GameScreenTest, TheAdventureRecordsIntoTheAdventureTable) {
  for (int mode : {0, 1}) {
    gGameMode = mode;
    profiles->SetCurrentGameMode(5);
    GameScreen screen(2);
    EXPECT_EQ(profiles->GetCurrentGameMode(), mode == 0 ? -1 : 5) << mode;
    screen.RequestScreen("MenuScreen", 0);
  }
}

TEST_F(GameScreenTest, PauseKeysStopTheFieldAndReachTheCheatWords) {
  gCheatsEnabled = true;
  GameScreen screen(0);
  PlayField& field = *GetPlayField();
  Tick(screen, 2);
  const float phase = field.mLauncher.mPhase;
  screen.KeyChar('P');
  EXPECT_TRUE(screen.IsPaused());
  EXPECT_EQ(screen.GetPauseButton().label, GetText("resume"));
  EXPECT_EQ(gPlayState.pointerSprite, kPointerArrow);
  EXPECT_TRUE(GetMusicPlayer().mPaused);
  Tick(screen, 5);
  EXPECT_EQ(field.mLauncher.mPhase, phase);
  EXPECT_STREQ(field.mTyped.CStr(), "p");
  for (int key : {32, 112}) {  // space and F1 toggle too
    screen.KeyChar(key);
    EXPECT_FALSE(screen.IsPaused()) << key;
    screen.KeyChar(key);
    EXPECT_TRUE(screen.IsPaused()) << key;
  }
  screen.KeyChar('P');
  EXPECT_FALSE(screen.IsPaused());
  EXPECT_EQ(screen.GetPauseButton().label, GetText("pause"));
  EXPECT_FALSE(GetMusicPlayer().mPaused);
  Tick(screen, 1);
  EXPECT_NE(field.mLauncher.mPhase, phase);

  // With the game menu open the key belongs to the dialog.
  Click(screen, screen.GetMenuButton());
  Tick(screen, 1);
  ASSERT_TRUE(dynamic_cast<GameMenuDialog*>(screen.GetDialog()));
  screen.KeyChar('P');
  EXPECT_FALSE(screen.IsPaused());
}

TEST_F(GameScreenTest, AClickAnywhereResumesAndReachesTheBoard) {
  GameScreen screen(0);
  PlayField& field = *GetPlayField();
  ASSERT_FALSE(field.mHint.IsHidden());  // the start hint of a fresh player
  Click(screen, screen.GetPauseButton());
  ASSERT_TRUE(screen.IsPaused());
  screen.MouseDown(400, 100);
  EXPECT_FALSE(screen.IsPaused());
  EXPECT_EQ(field.mHint.mState, HintBubble::kFadingOut);
}

TEST_F(GameScreenTest, TheWheelStepsThePower) {
  GameScreen screen(0);
  PlayField& field = *GetPlayField();
  field.mLauncher.mPower = 0.5f;
  screen.MouseWheel(true);
  EXPECT_NEAR(field.mLauncher.mPower, 0.6f, 1e-5);
  screen.MouseWheel(false);
  screen.MouseWheel(false);
  EXPECT_NEAR(field.mLauncher.mPower, 0.4f, 1e-5);
}

TEST_F(GameScreenTest, MenuButtonAndEscapeOpenTheGameMenu) {
  for (bool byKey : {false, true}) {
    GameScreen screen(0);
    if (byKey)
      screen.KeyChar(27);
    else
      Click(screen, screen.GetMenuButton());
    Tick(screen, 1);
    EXPECT_TRUE(dynamic_cast<GameMenuDialog*>(screen.GetDialog())) << byKey;
    EXPECT_EQ(gPlayState.pointerSprite, kPointerArrow);
    screen.RequestScreen("MenuScreen", 0);
  }
}

TEST_F(GameScreenTest, GameMenuButtonsLeadWhereTheModeSays) {
  const struct {
    int button, mode;
    const char* screen;
    int argument;
    const char* dialog;
  } cases[] = {
      {GameMenuDialog::kResume, 0, "", 0, ""},
      {GameMenuDialog::kHelp, 1, "HowToPlayScreen", 2, ""},
      {GameMenuDialog::kOptions, 0, "", 0, "OptionsDialog"},
      {GameMenuDialog::kQuit, 0, "MenuScreen", 0, ""},
      {GameMenuDialog::kQuit, 1, "ArcadeScreen", 0, ""},
      {GameMenuDialog::kQuit, 2, "ArcadeScreen", 1, ""},
  };
  for (const auto& c : cases) {
    gGameMode = c.mode;
    GameMenuDialog menu;
    const ImageButton& button = menu.GetButton(c.button);
    menu.OnMouseMove(button.x + 5, button.y + 5);
    menu.OnMouseDown(button.x + 5, button.y + 5);
    EXPECT_FALSE(menu.IsOpen()) << c.button << " " << c.mode;
    EXPECT_EQ(menu.GetNextScreenName().CStr(), std::string(c.screen)) << c.button << " " << c.mode;
    EXPECT_EQ(menu.GetNextScreenArgument(), c.argument);
    EXPECT_EQ(menu.GetNextDialogName().CStr(), std::string(c.dialog));
  }
  gGameMode = 7;  // no mode of the game: quit does nothing
  GameMenuDialog menu;
  menu.OnMouseMove(menu.GetButton(GameMenuDialog::kQuit).x + 5, menu.GetButton(GameMenuDialog::kQuit).y + 5);
  menu.OnMouseDown(0, 0);
  EXPECT_TRUE(menu.IsOpen());
}

TEST_F(GameScreenTest, HelpAndBackContinueTheSameBoard) {
  auto screen = std::make_unique<GameScreen>(0);
  PlayField* field = GetPlayField();
  field->mLevelScore = 700;
  const size_t balls = field->mBalls.size() - 1;
  field->mBalls.erase(field->mBalls.begin());
  Click(*screen, screen->GetMenuButton());
  Tick(*screen, 1);
  GameMenuDialog* menu = dynamic_cast<GameMenuDialog*>(screen->GetDialog());
  ASSERT_TRUE(menu);
  Tick(*screen, 60);  // fully open
  const ImageButton& help = menu->GetButton(GameMenuDialog::kHelp);
  menu->OnMouseMove(help.x + 5, help.y + 5);
  menu->OnMouseDown(0, 0);
  TickUntil(
      *screen, [&] { return screen->IsReady(); }, 400);
  ASSERT_TRUE(screen->IsReady());
  EXPECT_EQ(screen->GetNextScreenName(), "HowToPlayScreen");
  screen.reset();
  GameScreen back(0);
  ASSERT_EQ(GetPlayField(), field);
  EXPECT_EQ(field->mLevelScore, 700);
  EXPECT_EQ(field->mBalls.size(), balls);
}

TEST_F(GameScreenTest, TheComputersTurnDisablesTheMenuUntilItsShotIsApplied) {
  GameScreen screen(kChallengeLevel);
  PlayField& field = *GetPlayField();
  ASSERT_TRUE(field.IsChallenge());
  field.mOpponentTurnPending = true;
  Tick(screen, 1);
  EXPECT_FALSE(field.mOpponentTurnPending);
  Intellect* opponent = screen.GetOpponent();
  ASSERT_TRUE(opponent);
  EXPECT_FLOAT_EQ(opponent->mDifficulty, 0.09f);
  EXPECT_FALSE(screen.GetMenuButton().enabled);
  Click(screen, screen.GetMenuButton());
  screen.KeyChar(27);
  Tick(screen, 1);
  EXPECT_EQ(screen.GetDialog(), nullptr);

  // The search runs from the top modal window's task list.
  auto* top = dynamic_cast<TModalWindow*>(manager->GetTopModal());
  ASSERT_TRUE(top);
  for (int i = 0; i < 20000 && !opponent->IsSearchDone(); ++i) top->RunTasks(1);
  ASSERT_TRUE(opponent->IsSearchDone());
  TickUntil(
      screen, [&] { return !screen.GetOpponent(); }, 300);
  EXPECT_EQ(screen.GetOpponent(), nullptr);
  EXPECT_TRUE(screen.GetMenuButton().enabled);
  EXPECT_TRUE(field.mShotInProgress);
  // Escape during the turn armed nothing: a click on the board opens no menu.
  screen.MouseDown(400, 500);
  Tick(screen, 1);
  EXPECT_EQ(screen.GetDialog(), nullptr);
  top->RunTasks(1);  // the proxy finds the opponent gone and ends
}

// The game menu closed by Escape hands the screen the resting pointer: the
// menu button goes out unless the pointer rests on it, and then it takes a
// click without a move.
TEST_F(GameScreenTest, TheMenuButtonFollowsTheRestingPointerOnceTheGameMenuCloses) {
  for (bool onButton : {false, true}) {
    GameScreen screen(0);
    const ImageButton& menu = screen.GetMenuButton();
    const int x = onButton ? menu.x + 5 : 400, y = onButton ? menu.y + 5 : 300;
    Click(screen, menu);
    Tick(screen, 1);
    ASSERT_TRUE(screen.GetDialog());
    SetPointerInside(true);
    gPlayState.pointerX = x;
    gPlayState.pointerY = y;
    screen.MouseMove(x, y);
    screen.KeyChar(27);
    TickUntil(
        screen, [&] { return !screen.GetDialog(); }, 200);
    ASSERT_EQ(screen.GetDialog(), nullptr);
    EXPECT_EQ(menu.state, onButton ? ImageButton::kHover : ImageButton::kNormal) << onButton;
    screen.MouseDown(x, y);
    Tick(screen, 1);
    EXPECT_EQ(screen.GetDialog() != nullptr, onButton) << onButton;
    screen.RequestScreen("MenuScreen", 0);
  }
}

// The opponent has one owner: whichever of the screen and the window with the
// task list goes first, nothing is deleted twice (the sanitizer build checks).
TEST_F(GameScreenTest, TheOpponentEndsOnceWhicheverSideGoesFirst) {
  for (bool listFirst : {false, true}) {
    auto screen = std::make_unique<GameScreen>(kChallengeLevel);
    GetPlayField()->mOpponentTurnPending = true;
    Tick(*screen, 1);
    ASSERT_TRUE(screen->GetOpponent());
    auto* top = dynamic_cast<TModalWindow*>(manager->GetTopModal());
    top->RunTasks(1);
    if (listFirst) {
      top->ClearTasks();
      screen.reset();
    } else {
      screen->RequestScreen("MenuScreen", 0);
      screen.reset();
      EXPECT_EQ(GetPlayField(), nullptr);
      top->RunTasks(1);
      top->RunTasks(1);
    }
  }
}

TEST_F(GameScreenTest, AWonLevelOpensTheLevelCompleteDialog) {
  gCheatsEnabled = true;
  GameScreen screen(0);
  Tick(screen, 1);
  for (int key : {'A', 'Z', 'Q', 'X'}) screen.KeyChar(key);
  Tick(screen, 1);
  EXPECT_TRUE(dynamic_cast<LevelCompleteDialog*>(screen.GetDialog()));
  EXPECT_EQ(GetMusicPlayer().mCurrent, -1);
}

TEST_F(GameScreenTest, GameOverFadesForAboutThreeSecondsThenLeads) {
  gGameMode = 1;
  {
    GameScreen screen(2);
    TakeMarbles(*GetPlayField());
    Tick(screen, 1);
    EXPECT_GT(screen.GetGameOverFade(), 0);
    EXPECT_FALSE(screen.GetMenuButton().enabled);
    EXPECT_FALSE(screen.GetPauseButton().enabled);
    EXPECT_EQ(GetMusicPlayer().mCurrent, -1);
    const int ticks = TickUntil(
        screen, [&] { return !screen.IsActive(); }, 400);
    EXPECT_GE(ticks, 330);
    EXPECT_LE(ticks, 335);
    EXPECT_EQ(screen.GetGameOverFade(), 1.0f);
    EXPECT_EQ(screen.GetNextScreenName(), "ArcadeScreen");
    EXPECT_EQ(screen.GetNextScreenArgument(), 0);
  }
  gGameMode = 2;
  GameScreen challenge(kChallengeLevel);
  EXPECT_EQ(LoseLevel(challenge), "ArcadeScreen");
  EXPECT_EQ(challenge.GetNextScreenArgument(), 1);
}

TEST_F(GameScreenTest, LivesDecideTryAgainOrBackToTheGroupsStart) {
  // Level 23 has no file in this edition: its field has no marble and is lost at once.
  profiles->SetAdvLevelNum(23);
  profiles->SetLives(2);
  {
    GameScreen screen(23);
    EXPECT_EQ(GetPlayField()->mLives, 2);
    EXPECT_EQ(LoseLevel(screen), "GameScreen");
    EXPECT_EQ(screen.GetNextScreenArgument(), 23);
    EXPECT_EQ(profiles->GetLives(), 1);
  }
  profiles->SetPrevScore(4321);
  profiles->SetLives(0);
  const int run = profiles->GetAdvTime();
  {
    GameScreen screen(23);
    EXPECT_EQ(LoseLevel(screen), "MenuScreen");
  }
  EXPECT_EQ(profiles->GetAdvLevelNum(), 20);
  EXPECT_EQ(profiles->GetLives(), 3);
  EXPECT_EQ(profiles->GetAdvTime(), run + 1);
  // The new run starts with the score the player had at the group's start.
  EXPECT_EQ(profiles->GetCurrentGameMode(), -1);
  EXPECT_EQ(profiles->GetPlayerLocalScore(), 4321);

  // With no score at the group's start, the next run starts with none, and
  // no entry of 0 is filed for it.
  const int entries = profiles->GetHiscores()->GetScoreCount(true);
  profiles->SetAdvLevelNum(23);
  profiles->SetPrevScore(0);
  profiles->SetLives(0);
  {
    GameScreen screen(23);
    EXPECT_EQ(LoseLevel(screen), "MenuScreen");
  }
  EXPECT_EQ(profiles->GetAdvTime(), run + 2);
  EXPECT_EQ(profiles->GetHiscores()->GetScoreCount(true), entries);
  EXPECT_EQ(profiles->GetPlayerLocalScore(), 0);
}

// The last life lost goes back to the first level of the group of ten under
// way, at the first and the last level of a group.
TEST_F(GameScreenTest, TheLastLifeLostGoesBackToTheFirstLevelOfItsGroup) {
  const struct {
    int playing, groupStart;
  } cases[] = {{0, 0}, {9, 0}, {10, 10}, {19, 10}, {20, 20}, {29, 20}, {99, 90}};
  for (const auto& c : cases) {
    profiles->SetAdvLevelNum(c.playing);
    profiles->SetLives(0);
    GameScreen screen(23);  // no file: lost at once, whatever level the adventure is at
    EXPECT_EQ(LoseLevel(screen), "MenuScreen") << c.playing;
    EXPECT_EQ(profiles->GetAdvLevelNum(), c.groupStart) << c.playing;
  }
}

TEST_F(GameScreenTest, ALostChallengeAsksForItsHintOnTheFirstTick) {
  for (int level : {kChallengeLevel, 0}) {
    GameScreen screen(level);
    PlayField& field = *GetPlayField();
    field.mHint.mState = HintBubble::kHidden;
    TakeMarbles(field);
    Tick(screen, 1);
    EXPECT_EQ(field.mHint.mId == kHintChallengeLost, level == kChallengeLevel) << level;
    EXPECT_FALSE(profiles->IsHintShown(kHintChallengeLost));  // asked again every time
    screen.RequestScreen("MenuScreen", 0);
  }
}

TEST_F(GameScreenTest, PanelsShowOverTheBoard) {
  GameScreen screen(0);
  Tick(screen, 110);  // opened
  const auto playing = DrawScreen(screen);
  screen.KeyChar('P');
  const auto paused = DrawScreen(screen);
  // The papyrus covers the board's middle.
  EXPECT_NE(Rgb(playing, 400, 300), Rgb(paused, 400, 300));
  screen.KeyChar('P');
  EXPECT_EQ(Rgb(DrawScreen(screen), 400, 300), Rgb(playing, 400, 300));
}

// The board picture covers the whole screen, its last column and row too:
// nothing of the black drawn before shows at the right or bottom edge.
TEST_F(GameScreenTest, TheBoardCoversTheWholeScreen) {
  GameScreen screen(0);
  Tick(screen, 110);  // opened
  const auto frame = DrawScreen(screen);
  int black = 0;
  for (int i = 0; i < 800; ++i) black += Rgb(frame, i, 599) == 0 || Rgb(frame, i, 598) == 0;
  for (int i = 0; i < 600; ++i) black += Rgb(frame, 799, i) == 0 || Rgb(frame, 798, i) == 0;
  EXPECT_EQ(black, 0);
}

// In the first web edition the page learns the level, and a lost game ends
// with the score the player saw: the total and what this level scored.
TEST_F(GameScreenTest, ALostGameTellsThePageItsScore) {
  HostPage page;
  page.Open();
  gGameMode = 1;
  gPlayState.results.levelScore = 5000;  // an earlier level's result
  {
    GameScreen screen(2);
    GetPlayField()->mLevelScore = 300;
    gPlayState.totalScore = 1000;
    LoseLevel(screen);
  }
  const std::vector<std::string> texts = page.Texts();
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].rfind("ScoreSubmit(\"<game><score>1300</score>", 0), 0u) << texts[0];
  EXPECT_EQ(texts[1].rfind("GameEnd(", 0), 0u) << texts[1];
}

}  // namespace
