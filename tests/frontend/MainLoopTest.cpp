// The main loop over a real engine (null window system): Alt+Enter stores the
// display's new state as the preference "fullscreen" in memory only, a quit
// request posts the quit, and the quit ends the loop.
#include <gtest/gtest.h>

#include <filesystem>

#include "engine/platform/PlatformFixture.h"
#include "engine/prefs/TPrefs.h"
#include "game/frontend/app/GameMain.h"
#include "game/frontend/profiles/ProfileManager.h"

namespace {

class MainLoopTest : public PlatformFixture {
 protected:
  void SetUp() override {
    mDataFolder =
        (std::filesystem::temp_directory_path() / ("vantorel-mainloop-" + std::to_string(getpid()))).string();
    std::filesystem::remove_all(mDataFolder);
    std::filesystem::create_directories(mDataFolder);
  }
  void TearDown() override {
    DestroyProfileManager();
    PlatformFixture::TearDown();
    std::filesystem::remove_all(mDataFolder);
  }
};

TEST_F(MainLoopTest, FullScreenSwitchIsStoredAndQuitEndsTheLoop) {
  Start("", false);
  ProfileManager* profiles = CreateProfileManager();
  for (int expected : {1, 0}) {
    win::InputKey(mWindow, win::VK_MENU, true, false);
    win::InputKey(mWindow, win::VK_RETURN, true, false);
    bool switched = false;
    for (const TEvent& e : Drain()) {
      EXPECT_TRUE(HandleMainLoopEvent(mEngine, e));
      switched = switched || e.type == TEvent::kFullScreenSwitch;
    }
    win::InputKey(mWindow, win::VK_MENU, false, false);
    Drain();
    ASSERT_TRUE(switched);
    EXPECT_EQ(profiles->GetPrefs()->GetInt(-1, "fullscreen", -1), expected);
  }
  EXPECT_TRUE(std::filesystem::is_empty(mDataFolder));

  TEvent request;
  request.type = TEvent::kQuitRequest;
  EXPECT_TRUE(HandleMainLoopEvent(mEngine, request));
  bool quit = false;
  for (const TEvent& e : Drain()) quit = quit || !HandleMainLoopEvent(mEngine, e);
  EXPECT_TRUE(quit);
}

}  // namespace
