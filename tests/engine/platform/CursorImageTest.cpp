// The engine's cursor image: the built-in arrow carried in the program, the
// image handed to the display, showing and hiding, the display device's
// links to the platform object, and the mouse-cursor thread drawing while the
// main thread alone shows the window.
#include <chrono>
#include <cstdlib>
#include <thread>

#include "PlatformFixture.h"
#include "engine/display/TDXContext.h"
#include "engine/display/TDisplayHost.h"
#include "engine/display/TPlatformData.h"
#include "engine/files/TFile.h"
#include "engine/image/ImageDecoding.h"
#include "engine/platform/SystemCursorImage.h"
#include "engine/texture/TTexture.h"
#include "ui/window/TWindowManager.h"

namespace {

constexpr uint32_t kOutline = 0x1c1a22;  // the arrow's outline, as the window shows it

class CursorImage : public PlatformFixture {
 protected:
  void SetUp() override {
    Start("", false);
    // Only the first display of a process picks the arrow by itself; ctest
    // runs every test in a process of its own, a plain run does not.
    if (!Drawn()) DisplayHost().selectDefaultCursor();
  }
  TPlatformData& Display() { return *mPlatform->GetDisplay(); }
  TDXContext& Context() { return Display().Context(); }
  std::shared_ptr<TTexture> Drawn() { return Context().GetCursorTexture(); }
  static std::shared_ptr<TTexture> Picture() { return TTexture::Create(16, 16, false); }
};

TEST(SystemCursorImage, IsA32By32ArrowWithItsTipAtTheHotSpot) {
  RegisterMemoryFile("arrow-test.png", kSystemCursorPng, kSystemCursorPngSize);
  uint8_t* pixels = nullptr;
  int w = 0, h = 0, side = 0;
  bool alpha = true;
  ASSERT_TRUE(LoadPngImage("arrow-test.png", &pixels, &w, &h, &side, &alpha));
  EXPECT_EQ(w, 32);
  EXPECT_EQ(h, 32);
  EXPECT_FALSE(alpha);  // transparent is full magenta, keyed by the cursor code
  auto bgra = [&](int x, int y) {
    const uint8_t* p = pixels + (size_t(y) * side + x) * 4;
    return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  };
  EXPECT_EQ(bgra(0, 0), 0xFF00FFu);
  EXPECT_EQ(bgra(1, 2), 0xFF00FFu);
  EXPECT_EQ(bgra(2, 2), kOutline);
  std::free(pixels);
  RegisterMemoryFile("arrow-test.png", nullptr, 0);
}

// The first display picks the built-in arrow: registered as a memory file,
// loaded as a plain texture, drawn by the display, the system pointer hidden.
TEST_F(CursorImage, FirstDisplayDrawsTheBuiltInArrow) {
  EXPECT_EQ(mPlatform->cursor.kind, 0);
  EXPECT_EQ(mPlatform->cursor.hotX, 2);
  EXPECT_EQ(mPlatform->cursor.hotY, 2);
  EXPECT_TRUE(FileExists("__systemcursor__.png"));
  ASSERT_NE(mPlatform->systemCursorTexture, nullptr);
  EXPECT_TRUE(mPlatform->systemCursorTexture->IsPlainSurface());
  EXPECT_EQ(Drawn(), mPlatform->systemCursorTexture);
  EXPECT_EQ(Drawn()->GetWidth(), 32);
  EXPECT_EQ(Drawn()->GetHeight(), 32);
  EXPECT_FALSE(mPlatform->IsSystemPointerShown());
}

TEST_F(CursorImage, ShowCursorHidesAndAppliesTheStoredImage) {
  mEngine->ShowCursor(false);
  EXPECT_EQ(Drawn(), nullptr);
  EXPECT_FALSE(mPlatform->IsSystemPointerShown());
  // While hidden an image is only kept.
  const auto picture = Picture();
  mEngine->SetCursorImage(TCursorSpec{1, picture, 3, 4});
  EXPECT_EQ(Drawn(), nullptr);
  mEngine->ShowCursor(true);
  EXPECT_EQ(Drawn(), picture);
  // Showing again is no change and does not touch the display.
  Display().SetCursorImage(nullptr, 0, 0);
  mEngine->ShowCursor(true);
  EXPECT_EQ(Drawn(), nullptr);
  // Kind 0 goes back to the arrow whatever texture comes with it.
  mEngine->SetCursorImage(TCursorSpec{0, picture, 2, 2});
  EXPECT_EQ(Drawn(), mPlatform->systemCursorTexture);
}

// An image the display cannot draw leaves the system pointer in place.
TEST_F(CursorImage, AnImageThatCannotBeDrawnKeepsTheSystemPointer) {
  const auto picture = Picture();
  picture->Release();  // no surface any more
  mEngine->SetCursorImage(TCursorSpec{1, picture, 0, 0});
  EXPECT_TRUE(mPlatform->IsSystemPointerShown());
  mEngine->SetCursorImage(TCursorSpec{0, nullptr, 2, 2});
  EXPECT_FALSE(mPlatform->IsSystemPointerShown());
}

TEST_F(CursorImage, SystemCursorIsHiddenForADrawnImageOrNoCursor) {
  struct Case {
    bool image, shown, hide;
  };
  const Case cases[] = {{true, true, true}, {false, true, false}, {false, false, true}, {true, false, true}};
  for (const Case& c : cases) {
    mPlatform->cursorShown = c.shown;
    Display().SetCursorImage(c.image ? mPlatform->systemCursorTexture : nullptr, 2, 2);
    EXPECT_EQ(Display().ShouldHideSystemCursor(), c.hide) << c.image << c.shown;
  }
}

// Each hook the display device calls reaches the platform object, the window
// manager or the engine.
TEST_F(CursorImage, DisplayHooksReachThePlatform) {
  TDisplayHost& host = DisplayHost();
  EXPECT_TRUE(host.isActive());
  win::InputMinimized(mWindow, true);
  Drain();
  EXPECT_FALSE(host.isActive());
  win::InputMinimized(mWindow, false);
  Drain();
  EXPECT_TRUE(host.isActive());

  EXPECT_FALSE(host.drawingSuspended());
  mPlatform->windowManager->SetDrawingSuspended(true);
  EXPECT_TRUE(host.drawingSuspended());
  mPlatform->windowManager->SetDrawingSuspended(false);

  win::InputMouseMove(mWindow, 120, 80);
  Drain();
  int x = 0, y = 0;
  host.cursorPos(&x, &y);
  EXPECT_EQ(x, 120);
  EXPECT_EQ(y, 80);

  mEngine->ShowCursor(false);
  EXPECT_FALSE(host.cursorShown());
  mEngine->ShowCursor(true);
  EXPECT_TRUE(host.cursorShown());

  mEngine->SetCursorImage(TCursorSpec{1, Picture(), 5, 5});
  host.selectDefaultCursor();
  EXPECT_EQ(mPlatform->cursor.kind, 0);
  EXPECT_EQ(mPlatform->cursor.hotX, 2);
  EXPECT_EQ(mPlatform->cursor.hotY, 2);
  EXPECT_EQ(Drawn(), mPlatform->systemCursorTexture);
}

TEST_F(CursorImage, ExitProcessEndsTheProcessWithItsCode) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(DisplayHost().exitProcess(3), ::testing::ExitedWithCode(3), "");
}

// The mouse-cursor thread draws the arrow on the screen but leaves showing it
// to the main thread, whose next event shows it in the window; a move puts
// the old background back.
TEST_F(CursorImage, TheThreadDrawsAndTheMainThreadShows) {
  WindowPresenter& presenter = *Context().Display().GetPresenter();
  auto waitForThread = [&] {
    for (int i = 0; i < 400 && !presenter.HasPending(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return presenter.HasPending();
  };
  const struct { int x, y; } moves[] = {{100, 100}, {104, 102}};
  for (const auto& m : moves) {
    // The window procedure sees the pointer; in a window it leaves the
    // drawing to the thread (or the next frame).
    const uint32_t below = presenter.ShownPixel(m.x + 1, m.y);
    win::SendMessage(mWindow, win::WM_MOUSEMOVE, 0, win::MakeLParam(m.x, m.y));
    const int shown = presenter.FramesShown();
    ASSERT_TRUE(waitForThread());
    EXPECT_EQ(presenter.FramesShown(), shown);
    TEvent e;
    mEngine->GetEvent(&e);
    EXPECT_FALSE(presenter.HasPending());
    EXPECT_EQ(presenter.FramesShown(), shown + 1);
    EXPECT_EQ(presenter.ShownPixel(m.x, m.y), kOutline);   // the tip is the hot spot
    EXPECT_EQ(presenter.ShownPixel(m.x + 1, m.y), below);  // keyed out
  }
  EXPECT_NE(presenter.ShownPixel(100, 100), kOutline);
}

// While a movie plays the thread leaves the screen alone.
TEST_F(CursorImage, TheThreadRestsWhileAMoviePlays) {
  WindowPresenter& presenter = *Context().Display().GetPresenter();
  // Waits until the thread has finished `count` more ticks.
  auto waitTicks = [&](uint64_t count) {
    const uint64_t until = mPlatform->MouseThreadTicks() + count;
    for (int i = 0; i < 5000 && mPlatform->MouseThreadTicks() < until; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return mPlatform->MouseThreadTicks() >= until;
  };
  mPlatform->windowManager->SetDrawingSuspended(true);
  ASSERT_TRUE(waitTicks(1));  // a tick begun before the movie has ended
  win::SendMessage(mWindow, win::WM_MOUSEMOVE, 0, win::MakeLParam(300, 200));
  ASSERT_TRUE(waitTicks(2));  // at least one whole tick after the move
  EXPECT_FALSE(presenter.HasPending());
  mPlatform->windowManager->SetDrawingSuspended(false);
  for (int i = 0; i < 400 && !presenter.HasPending(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(presenter.HasPending());
}

}  // namespace
