// The start dialog: its states with and without an adventure under way, the
// finished adventure reset, the hints, each button, and keys that press only
// their own button.
#include <string>

#include "frontend/FrontEndFixture.h"
#include "game/frontend/dialogs/StartDialog.h"
#include "game/frontend/widgets/ImageButton.h"

namespace {

class StartDialogTest : public FrontEndFixture {
 protected:
  static std::string Name(const TString& text) { return text.CStr(); }
  // A point on a button, in the dialog's own coordinates.
  static std::pair<int, int> On(const StartDialog& d, StartDialog::Button which) {
    const ImageButton& b = d.GetButton(which);
    return {b.x + 5, b.y + 5};
  }
  static void Click(StartDialog& d, StartDialog::Button which) {
    const auto at = On(d, which);
    d.OnMouseMove(at.first, at.second);
    d.OnMouseDown(at.first, at.second);
  }
};

TEST_F(StartDialogTest, NoAdventureDisablesContinueAndEnterStartsANewGame) {
  ASSERT_EQ(profiles->GetAdvLevelNum(), -1);
  StartDialog dialog;
  EXPECT_FALSE(dialog.GetButton(StartDialog::kContinue).enabled);
  EXPECT_EQ(dialog.GetDefaultButton(), &dialog.GetButton(StartDialog::kNewGame));
  Click(dialog, StartDialog::kContinue);  // disabled: nothing
  EXPECT_TRUE(dialog.IsOpen());
  dialog.KeyChar(13);
  EXPECT_FALSE(dialog.IsOpen());
  EXPECT_EQ(Name(dialog.GetNextScreenName()), "StoryScreen");
  EXPECT_EQ(dialog.GetNextScreenArgument(), 0);
}

TEST_F(StartDialogTest, FinishedAdventureIsResetOnOpening) {
  profiles->SetAdvLevelNum(100);
  profiles->SetLives(1);
  const int run = profiles->GetAdvTime();
  StartDialog dialog;
  EXPECT_EQ(profiles->GetAdvLevelNum(), -1);
  EXPECT_EQ(profiles->GetLives(), 3);
  EXPECT_EQ(profiles->GetAdvTime(), run + 1);
  EXPECT_FALSE(dialog.GetButton(StartDialog::kContinue).enabled);

  profiles->SetAdvLevelNum(99);  // the last level still to play is kept
  StartDialog last;
  EXPECT_EQ(profiles->GetAdvLevelNum(), 99);
  EXPECT_TRUE(last.GetButton(StartDialog::kContinue).enabled);
}

// The continue button and the default button at each edge of the adventure's
// next level: none yet (-1), the first (0), the last (99), and past the last.
TEST_F(StartDialogTest, ContinueAndDefaultAtTheEdgesOfTheAdventure) {
  const struct {
    int level;
    bool canContinue;
    int levelAfter;  // once the dialog has opened
  } cases[] = {{-1, false, -1}, {0, true, 0},     {1, true, 1},
               {99, true, 99},  {100, false, -1}, {101, false, -1}};
  for (const auto& c : cases) {
    profiles->SetAdvLevelNum(c.level);
    StartDialog dialog;
    EXPECT_EQ(profiles->GetAdvLevelNum(), c.levelAfter) << c.level;
    EXPECT_EQ(dialog.GetButton(StartDialog::kContinue).enabled, c.canContinue) << c.level;
    EXPECT_EQ(dialog.GetDefaultButton(),
              &dialog.GetButton(c.canContinue ? StartDialog::kContinue : StartDialog::kNewGame))
        << c.level;
  }
}

TEST_F(StartDialogTest, EachButtonLeadsOn) {
  profiles->SetAdvLevelNum(23);
  const struct {
    StartDialog::Button button;
    const char* screen;
    int screenArgument;
    const char* dialog;
  } cases[] = {
      {StartDialog::kNewGame, "", 0, "YesNoDialog"},
      {StartDialog::kContinue, "GameScreen", 23, ""},
      {StartDialog::kSingleGame, "ArcadeScreen", 0, ""},
      {StartDialog::kChallenge, "ArcadeScreen", 1, ""},
      {StartDialog::kBack, "", 0, ""},
  };
  for (const auto& c : cases) {
    gGameMode = 2;
    StartDialog dialog;
    Click(dialog, c.button);
    EXPECT_FALSE(dialog.IsOpen()) << c.button;
    EXPECT_EQ(Name(dialog.GetNextScreenName()), c.screen) << c.button;
    EXPECT_EQ(dialog.GetNextScreenArgument(), c.screenArgument) << c.button;
    EXPECT_EQ(Name(dialog.GetNextDialogName()), c.dialog) << c.button;
    if (*c.dialog) {
      EXPECT_EQ(dialog.GetNextDialogArgument(), 1);  // the new-game warning
    }
    EXPECT_EQ(gGameMode, c.button == StartDialog::kContinue ? 0 : 2) << c.button;
  }
}

// Enter and Escape act on their own button only, whichever button the pointer
// rests on.
TEST_F(StartDialogTest, KeysPressOnlyTheirOwnButton) {
  profiles->SetAdvLevelNum(5);
  for (StartDialog::Button hovered :
       {StartDialog::kNewGame, StartDialog::kSingleGame, StartDialog::kChallenge}) {
    StartDialog enter;
    const auto at = On(enter, hovered);
    enter.OnMouseMove(at.first, at.second);
    enter.KeyChar(13);
    EXPECT_EQ(Name(enter.GetNextScreenName()), "GameScreen") << hovered;
    EXPECT_EQ(enter.GetNextScreenArgument(), 5) << hovered;
    EXPECT_EQ(Name(enter.GetNextDialogName()), "") << hovered;

    StartDialog escape;
    escape.OnMouseMove(at.first, at.second);
    escape.KeyChar(27);
    EXPECT_FALSE(escape.IsOpen()) << hovered;
    EXPECT_EQ(Name(escape.GetNextScreenName()), "") << hovered;
    EXPECT_EQ(Name(escape.GetNextDialogName()), "") << hovered;
  }
}

TEST_F(StartDialogTest, HintFollowsThePointer) {
  const struct {
    int level;
    StartDialog::Button button;  // kButtonCount: empty space
    const char* hint;            // a label, or empty
  } cases[] = {
      {-1, StartDialog::kNewGame, "new game string1"},
      {4, StartDialog::kNewGame, "new game string2"},
      {4, StartDialog::kContinue, "continue string"},
      {4, StartDialog::kSingleGame, "single string"},
      {4, StartDialog::kChallenge, "challenge string"},
      {4, StartDialog::kBack, ""},
      {4, StartDialog::kButtonCount, ""},
  };
  for (const auto& c : cases) {
    profiles->SetAdvLevelNum(c.level);
    StartDialog dialog;
    dialog.OnMouseMove(On(dialog, StartDialog::kSingleGame).first,
                       On(dialog, StartDialog::kSingleGame).second);
    const auto at = c.button == StartDialog::kButtonCount ? std::pair{5, 5} : On(dialog, c.button);
    dialog.OnMouseMove(at.first, at.second);
    EXPECT_EQ(Name(dialog.GetHint()), *c.hint ? Name(GetText(c.hint)) : "") << c.button;
  }
}

}  // namespace
