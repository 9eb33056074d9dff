// The load screen: the splash sequence and how it ends, the loading bar's
// width by progress, the one request for the menu, and the loading task
// stopping with the screen.
#include <string>

#include "FrontEndFixture.h"
#include "TestPictures.h"
#include "game/frontend/app/GameOptions.h"
#include "game/frontend/screens/LoadScreen.h"

namespace {

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF000040u, kYellow = 0xFFFFFF00u;

class LoadScreenTest : public FrontEndFixture {
 protected:
  void SetUp() override {
    FrontEndFixture::SetUp();
    LoadScreen::ResetMenuRequest();
    for (int n = 1; n <= 9; ++n) RemovePicture("splashscreens/splash" + std::to_string(n));
    gNimboEdition = false;
  }
  void TearDown() override {
    LoadScreen::ResetMenuRequest();
    gNimboEdition = false;
    FrontEndFixture::TearDown();
  }

  void AddSplash(int n, uint32_t argb) {
    ASSERT_TRUE(AddSolidPicture(root, "splashscreens/splash" + std::to_string(n), 48, 36, argb));
  }
  // Ticks until `done` holds or `limit` ticks have passed; answers the ticks taken.
  template <typename F>
  static int TickUntil(CScreen& screen, F done, int limit = 2000) {
    int ticks = 0;
    while (!done() && ticks < limit) {
      Tick(screen, 1);
      ++ticks;
    }
    return ticks;
  }
  // One run of the top modal window's tasks as a drawn frame makes it (phase 1).
  void RunWindowTasks(int times) {
    auto* top = static_cast<TModalWindow*>(manager->GetTopModal());
    for (int i = 0; i < times; ++i) top->RunTasks(1);
  }
};

TEST_F(LoadScreenTest, SplashesRunInOrderAndEndAtTheFirstMissingNumber) {
  AddSplash(1, kRed);
  AddSplash(2, kGreen);
  AddSplash(4, kBlue);  // never shown: 3 is missing
  LoadScreen screen;
  EXPECT_EQ(screen.GetFade(), 0.0f);  // no opening iris
  EXPECT_EQ(screen.GetPhase(), LoadScreen::kNextPicture);

  Tick(screen, 1);
  EXPECT_EQ(screen.GetSplashNumber(), 2);
  EXPECT_EQ(screen.GetPhase(), LoadScreen::kFadingIn);
  const int fadeIn = TickUntil(screen, [&] { return screen.GetPhase() == LoadScreen::kHolding; });
  EXPECT_NEAR(fadeIn, 100, 1);
  gfx::ArgbImage frame = DrawScreen(screen);
  EXPECT_EQ(Rgb(frame, 400, 300), 0xFF0000u);
  EXPECT_EQ(Rgb(frame, 400, 200), 0u);  // 48 x 36 texels cover 80 x 60 pixels about the centre

  const int hold = TickUntil(screen, [&] { return screen.GetPhase() == LoadScreen::kFadingOut; });
  EXPECT_EQ(hold, 200);
  const int fadeOut = TickUntil(screen, [&] { return screen.GetPhase() == LoadScreen::kNextPicture; });
  EXPECT_NEAR(fadeOut, 100, 1);

  Tick(screen, 1);
  EXPECT_EQ(screen.GetSplashNumber(), 3);
  EXPECT_FALSE(screen.IsLoading());
  TickUntil(screen, [&] { return screen.GetPhase() == LoadScreen::kHolding; });
  EXPECT_EQ(Rgb(DrawScreen(screen), 400, 300), 0x00FF00u);

  TickUntil(screen, [&] { return screen.IsLoading(); });
  EXPECT_EQ(screen.GetSplashNumber(), 3);
  EXPECT_EQ(screen.GetPhase(), LoadScreen::kFadingIn);
  // The background stays up until the menu is asked for.
  Tick(screen, 1000);
  EXPECT_EQ(screen.GetPhase(), LoadScreen::kHolding);
  EXPECT_TRUE(screen.IsActive());
}

// Each frame starts from black, whatever the frame before left: a splash
// fading out over the last frame's picture would not fade at all.
TEST_F(LoadScreenTest, PictureFadesOverBlackWhateverWasDrawnBefore) {
  AddSplash(1, kRed);
  LoadScreen screen;
  Tick(screen, 51);
  ASSERT_NEAR(screen.GetAlpha(), 0.5f, 0.011f);
  renderer->FillRect(TRect(0, 0, kWidth, kHeight), TColor(1, 1, 1, 1), nullptr);
  ASSERT_TRUE(renderer->BeginDraw(false));
  gfx::ArgbImage frame;
  {
    TScoped2d scope(renderer->Begin2d());
    screen.DrawTransition();
  }
  frame = gfx::SurfaceToImage(*TPlatformData::Instance()->Device().renderTarget);
  renderer->EndDraw(false);
  const uint32_t middle = Rgb(frame, 400, 300), corner = Rgb(frame, 20, 20);
  EXPECT_NEAR(static_cast<int>(middle >> 16), 128, 4);
  EXPECT_LT(middle & 0xFFFF, 0x0808u);
  EXPECT_EQ(corner, 0u);
}

TEST_F(LoadScreenTest, WithoutSplashesLoadingStartsAtTheFirstUpdate) {
  LoadScreen screen;
  Tick(screen, 1);
  EXPECT_TRUE(screen.IsLoading());
  EXPECT_EQ(gRes.loadProgress, 0.0f);
  RunWindowTasks(53);
  EXPECT_EQ(gRes.loadProgress, 0.5f);
  // One item a drawn frame: the idle passes between frames load nothing.
  static_cast<TModalWindow*>(manager->GetTopModal())->RunTasks(0);
  EXPECT_EQ(gRes.loadProgress, 0.5f);
}

// A click or Escape during a splash makes it fade out from where it is; other
// keys do nothing, and nothing ends the loading background.
TEST_F(LoadScreenTest, ClickOrEscapeEndsASplash) {
  AddSplash(1, kRed);
  struct Case {
    const char* what;
    int key;  // 0: a click
    bool ends;
  };
  const Case cases[] = {{"click", 0, true},   {"Escape", 27, true}, {"Enter", 13, false},
                        {"space", 32, false}, {"A", 'A', false},    {"Escape, high bits", 0x100 | 27, true}};
  for (const Case& c : cases) {
    LoadScreen screen;
    Tick(screen, 31);
    ASSERT_EQ(screen.GetPhase(), LoadScreen::kFadingIn) << c.what;
    const float alpha = screen.GetAlpha();
    if (c.key) {
      screen.KeyChar(c.key);
    } else {
      screen.MouseDown(10, 10);
    }
    Tick(screen, 1);
    if (c.ends) {
      EXPECT_EQ(screen.GetPhase(), LoadScreen::kFadingOut) << c.what;
      EXPECT_NEAR(screen.GetAlpha(), alpha - 0.01f, 1e-4) << c.what;
    } else {
      EXPECT_EQ(screen.GetPhase(), LoadScreen::kFadingIn) << c.what;
      EXPECT_NEAR(screen.GetAlpha(), alpha + 0.01f, 1e-4) << c.what;
    }
  }
  LoadScreen loading;
  TickUntil(loading, [&] { return loading.IsLoading(); });
  Tick(loading, 10);
  loading.MouseDown(10, 10);
  loading.KeyChar(27);
  Tick(loading, 1);
  EXPECT_EQ(loading.GetPhase(), LoadScreen::kFadingIn);
}

// The bar shows (int)(progress x width - 1) texel columns at the art scale
// from (320, 556); at progress 0 that is none at all.
TEST_F(LoadScreenTest, LoadingBarWidthFollowsTheProgress) {
  ASSERT_TRUE(AddSolidPicture(root, "loadscreen/loadingbar", 96, 12, kGreen));
  ASSERT_TRUE(AddSolidPicture(root, "loadscreen/background", 48, 36, kBlue));
  LoadScreen screen;
  TickUntil(screen, [&] { return screen.IsLoading() && screen.GetPhase() == LoadScreen::kHolding; });
  ASSERT_TRUE(screen.IsLoading());
  const struct {
    float progress;
    int width;
  } cases[] = {{0.0f, 0}, {0.01f, 0}, {0.25f, 38}, {0.5f, 78}, {1.0f, 158}};
  for (const auto& c : cases) {
    gRes.loadProgress = c.progress;
    const gfx::ArgbImage frame = DrawScreen(screen);
    int first = -1, count = 0;
    for (int x = 0; x < kWidth; ++x) {
      if ((frame.At(x, 562) >> 8 & 0xFF) < 128) continue;
      if (first < 0) first = x;
      ++count;
    }
    EXPECT_NEAR(count, c.width, 1) << c.progress;
    if (c.width > 0) {
      EXPECT_NEAR(first, LoadScreen::kBarX, 1) << c.progress;
    }
  }
}

TEST_F(LoadScreenTest, PortalLogoOnlyInThePortalEdition) {
  ASSERT_TRUE(AddSolidPicture(root, "splashscreens/nimbo", 60, 40, kYellow));
  for (bool portal : {false, true}) {
    gNimboEdition = portal;
    LoadScreen screen;
    Tick(screen, 20);
    // 60 x 40 texels from (-10, 470) cover up to (90, 536).
    EXPECT_EQ(Rgb(DrawScreen(screen), 40, 500) == 0xFFFF00u, portal) << portal;
  }
}

// The menu is asked for with the arrow pointer.
TEST_F(LoadScreenTest, MenuIsAskedForOncePerRunWhenLoadingCompletes) {
  LoadScreen screen;
  Tick(screen, 1);
  RunWindowTasks(105);
  Tick(screen, 300);
  EXPECT_TRUE(screen.IsActive());
  RunWindowTasks(1);
  EXPECT_EQ(gRes.loadProgress, 1.0f);
  gPlayState.pointerSprite = kPointerCircle;
  Tick(screen, 1);
  EXPECT_EQ(gPlayState.pointerSprite, kPointerArrow);
  EXPECT_FALSE(screen.IsActive());
  EXPECT_EQ(std::string(screen.GetNextScreenName().CStr()), "MenuScreen");

  // The request is a one-shot of the run: a later load screen never repeats it.
  LoadScreen again;
  Tick(again, 1);
  RunWindowTasks(106);
  Tick(again, 300);
  EXPECT_TRUE(again.IsActive());
}

// The 512 x 512 transition picture, the first item, is decoded over four
// frames; the bar moves when it is complete.
TEST_F(LoadScreenTest, LargePictureLoadsOverSeveralFrames) {
  ReleaseGameResources();  // nothing loaded yet, as at the start of a run
  LoadScreen screen;
  Tick(screen, 1);
  RunWindowTasks(3);
  EXPECT_EQ(gRes.loadProgress, 0.0f);
  EXPECT_EQ(GlobalTexture(0), nullptr);
  RunWindowTasks(1);
  EXPECT_NEAR(gRes.loadProgress, 1.0f / 106, 1e-6);
  EXPECT_NE(GlobalTexture(0), nullptr);
}

TEST_F(LoadScreenTest, LoadingTaskStopsWhenTheScreenGoesAway) {
  {
    LoadScreen screen;
    Tick(screen, 1);
    RunWindowTasks(10);
  }
  const float progress = gRes.loadProgress;
  EXPECT_NEAR(progress, 10.0f / 106, 1e-6);
  RunWindowTasks(20);
  EXPECT_EQ(gRes.loadProgress, progress);
}

}  // namespace
