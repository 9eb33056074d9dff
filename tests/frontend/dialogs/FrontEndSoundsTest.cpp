// The front end's own sounds, heard through the game's capped player: a
// screen asking for its successor (0), a dialog unrolling (4) and rolling up
// (5, the unrolling one stopped), a won level (16) and a lost game (11).
#include "DialogFixture.h"
#include "game/frontend/dialogs/LevelCompleteDialog.h"
#include "game/frontend/screens/GameScreen.h"
#include "game/frontend/screens/PlayFieldSlot.h"
#include "game/play/PlayField.h"
#include "game/playdraw/GameResources.h"

namespace {

class FrontEndSoundsTest : public DialogFixture {
 protected:
  void SetUp() override {
    DialogFixture::SetUp();
    // The play lists are global, so sounds left by an earlier test would be counted here; emptied,
    // each count starts at 0.
    for (auto& list : gRes.soundPlayLists) list.clear();
  }
  void TearDown() override {
    // The field and the play state are globals too, and are put back before the base class takes
    // the sound manager and its device down.
    DropPlayField();
    gPlayState = GamePlayState{};
    DialogFixture::TearDown();
  }
  static size_t Playing(int effect) { return gRes.soundPlayLists[effect].size(); }
};

TEST_F(FrontEndSoundsTest, DialogsScrollAndScreensCloseWithTheirSounds) {
  for (int effect : {0, 4, 5}) ASSERT_TRUE(gRes.sounds[effect]) << effect;
  screen->RequestDialog("CreditsDialog", 0);
  // One tick only builds the dialog, so Close() below catches it at the start of its unrolling.
  Tick(*screen, 1);
  ASSERT_NE(screen->GetDialog(), nullptr);
  EXPECT_EQ(Playing(4), 1u);
  EXPECT_EQ(Playing(5), 0u);
  screen->GetDialog()->Close();
  // No tick passes after Close(), so the swap from sound 4 to sound 5 must happen within that
  // call.
  EXPECT_EQ(Playing(4), 0u) << "the unrolling sound stops";
  EXPECT_EQ(Playing(5), 1u);
  EXPECT_EQ(Playing(0), 0u);
  screen->RequestScreen("MenuScreen", 0);
  EXPECT_EQ(Playing(0), 1u);
}

TEST_F(FrontEndSoundsTest, AWonLevelAndALostGameHaveTheirSounds) {
  for (int effect : {11, 16}) ASSERT_TRUE(gRes.sounds[effect]) << effect;
  profiles->CreateNewUser("Ann");
  gGameMode = 1;
  { LevelCompleteDialog won; }
  EXPECT_EQ(Playing(16), 1u);
  EXPECT_EQ(Playing(11), 0u);

  GameScreen game(0);
  PlayField& field = *GetPlayField();
  // Takes away the balls that have an owner, the slots and the launcher's selection, leaving only
  // unowned balls on the field.
  std::erase_if(field.mBalls, [](const Ball& b) { return b.mOwner; });
  field.mSlots.clear();
  field.mLauncher.Select(-1);
  // Stops at the first sound 11; 400 updates is the limit if it never comes.
  for (int i = 0; i < 400 && Playing(11) == 0; ++i) game.UpdateDialogs();
  EXPECT_EQ(Playing(11), 1u);
  for (int i = 0; i < 50; ++i) game.UpdateDialogs();
  EXPECT_EQ(Playing(11), 1u) << "once per game over";
  gGameMode = 0;
}

}  // namespace
