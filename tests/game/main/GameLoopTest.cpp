// The main loop of the game program.
#include <gtest/gtest.h>

#include "engine/platform/PlatformFixture.h"
#include "engine/prefs/TPrefs.h"
#include "game/main/StartUp.h"

namespace {

using GameLoop = PlatformFixture;

// Alt+Enter stores the display's new state as the preference "fullscreen",
// in memory only; the quit ends the loop.
TEST_F(GameLoop, FullScreenSwitchIsStoredAsThePreference) {
  SetConfig("encryptionkey", "Qm9yZWFsaXM=");
  Start("", false);
  TGameLoop loop(mEngine);
  EXPECT_EQ(loop.Prefs(), nullptr);
  for (int expected : {1, 0}) {
    win::InputKey(mWindow, win::VK_MENU, true, false);
    win::InputKey(mWindow, win::VK_RETURN, true, false);
    bool switched = false;
    for (const TEvent& e : Drain()) {
      EXPECT_TRUE(loop.Handle(e));
      switched = switched || e.type == TEvent::kFullScreenSwitch;
    }
    win::InputKey(mWindow, win::VK_MENU, false, false);
    Drain();
    ASSERT_TRUE(switched);
    ASSERT_NE(loop.Prefs(), nullptr);
    EXPECT_EQ(loop.Prefs()->GetInt(-1, "fullscreen", -1), expected);
  }
  TEvent quit;
  quit.type = TEvent::kQuit;
  EXPECT_FALSE(loop.Handle(quit));
}

}  // namespace
