#include <thread>

#include "DisplayFixture.h"
#include "engine/texture/TTexture.h"
#include "platform/gfx/PixelFormat.h"

using namespace gfx;

namespace {

constexpr int kCursor = 8;
constexpr uint32_t kInk = 0xFF204060;

// A full-screen display whose front buffer shows a picture with a distinct
// value in every pixel, and an 8x8 cursor: a 4x4 block of ink in the top-left
// corner, the rest colour-keyed.
class CursorTest : public DisplayFixture {
 protected:
  void SetUp() override {
    DisplayFixture::SetUp();
    MakeDisplayObject();
    ASSERT_TRUE(pd->SetDisplay(640, 480, true, true, false, false));
    ctx = &pd->Context();
    GfxSurface& front = *ctx->FrontBuffer();
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x) front.WriteArgb(x, y, 0xFF000000u | uint32_t(y * 640 + x));
    picture = Pixels(front);
    cursor = TTexture::Create(kCursor, kCursor, true);
    ASSERT_TRUE(cursor);
    GfxSurface& image = *cursor->GetSurface();
    const GfxPixelFormat pf = DescribeFormat(image.Format());
    const uint32_t key = UnpackToArgb(image.Format(), pf.redMask | pf.blueMask | pf.alphaMask);
    for (int y = 0; y < kCursor; ++y)
      for (int x = 0; x < kCursor; ++x) image.WriteArgb(x, y, x < 4 && y < 4 ? kInk : key);
    ASSERT_TRUE(ctx->SetCursorImage(cursor, 0, 0));
    // The thread draws only once the window procedure has seen the pointer.
    ctx->UpdateMouse(0, 0, false);
  }

  static std::vector<uint32_t> Pixels(const GfxSurface& s) {
    std::vector<uint32_t> out;
    for (int y = 0; y < int(s.Height()); ++y)
      for (int x = 0; x < int(s.Width()); ++x) out.push_back(s.ReadArgb(x, y));
    return out;
  }

  // The front buffer must show the picture everywhere but under the ink of
  // a cursor at (cx, cy); returns the number of wrong pixels.
  int WrongPixels(const GfxSurface& s, int cx, int cy) {
    int wrong = 0;
    for (int y = 0; y < int(s.Height()); ++y)
      for (int x = 0; x < int(s.Width()); ++x) {
        const bool ink = cx >= 0 && x >= cx && x < cx + 4 && y >= cy && y < cy + 4;
        const uint32_t want = ink ? kInk : picture[size_t(y) * s.Width() + x];
        wrong += s.ReadArgb(x, y) != want;
      }
    return wrong;
  }

  // One tick of the cursor thread at (x, y).
  TCursorPoint Tick(int x, int y) {
    cursorX = x;
    cursorY = y;
    std::this_thread::sleep_for(std::chrono::milliseconds(17));
    return ctx->UpdateMouse(-1, -1, false);
  }

  TDXContext* ctx = nullptr;
  std::shared_ptr<TTexture> cursor;
  std::vector<uint32_t> picture;
};

}  // namespace

// Each move puts the old background back before the new one shows, also
// when the new place overlaps the old one, so no trail is left.
TEST_F(CursorTest, MovesLeaveNoTrails) {
  const TCursorPoint path[] = {{10, 10}, {12, 11}, {11, 13}, {9, 9}, {9, 9}, {300, 200}, {302, 200}};
  for (const TCursorPoint& p : path) {
    EXPECT_EQ(Tick(p.x, p.y), p);
    EXPECT_EQ(WrongPixels(*ctx->FrontBuffer(), p.x, p.y), 0) << p.x << "," << p.y;
  }
  ctx->HideMouse();
  EXPECT_EQ(WrongPixels(*ctx->FrontBuffer(), -1, -1), 0);
}

// A cursor at the edge is cut, not wrapped; one partly off the desktop is
// left to the next frame.
TEST_F(CursorTest, EdgesAreClippedOrLeftToTheFrame) {
  Tick(636, 477);
  EXPECT_EQ(WrongPixels(*ctx->FrontBuffer(), 636, 477), 0);
  int redraws = 0;
  DisplayHost().requestRedraw = [&] { ++redraws; };
  Tick(600, 10);  // the stored place reaches past the screen: not drawn here
  EXPECT_EQ(redraws, 1);
  EXPECT_EQ(WrongPixels(*ctx->FrontBuffer(), 636, 477), 0);
}

// A place where nothing of the cursor shows still takes it off its old place.
TEST_F(CursorTest, MovingOutOfSightErases) {
  Tick(100, 100);
  Tick(-20, -20);
  EXPECT_EQ(WrongPixels(*ctx->FrontBuffer(), -1, -1), 0);
}

// A frame draws the cursor into the back buffer before the flip; the next
// frame that starts from the shown picture gets it without the cursor.
TEST_F(CursorTest, FramesCarryTheCursorAndPrepareWithoutIt) {
  Tick(20, 30);
  ASSERT_TRUE(pd->BeginDraw(true));
  EXPECT_EQ(WrongPixels(*ctx->BackBuffer(), -1, -1), 0);
  pd->EndDraw(true);
  EXPECT_EQ(WrongPixels(*ctx->FrontBuffer(), 20, 30), 0);
  ASSERT_TRUE(ctx->PrepareBackBuffer());
  EXPECT_EQ(WrongPixels(*ctx->BackBuffer(), -1, -1), 0);
  Tick(25, 30);
  EXPECT_EQ(WrongPixels(*ctx->FrontBuffer(), 25, 30), 0);
}

TEST_F(CursorTest, WithoutAnImageTheThreadIsToldToWait) {
  ASSERT_TRUE(ctx->SetCursorImage(nullptr, 0, 0));
  EXPECT_EQ(Tick(40, 40), (TCursorPoint{-1, -1}));
  EXPECT_EQ(WrongPixels(*ctx->FrontBuffer(), -1, -1), 0);
}

// A cursor blit that meets a lost surface marks the cursor lost; the next
// presented frame makes the image again from its texture.
TEST_F(CursorTest, LostSurfaceRecreatesTheImageAtTheNextPresent) {
  Tick(50, 50);
  GfxMachine::Get().InjectFault(GfxCall::Blt, DDERR_SURFACELOST);
  Tick(60, 50);
  ctx->FrontBuffer()->Restore();
  ASSERT_TRUE(pd->BeginDraw(false));
  pd->EndDraw(true);
  EXPECT_TRUE(ctx->HasCursorImage());
  EXPECT_EQ(Tick(70, 50), (TCursorPoint{70, 50}));
}

// Inside a page the display is scaled: a new image shows at once where the
// pointer is, in display pixels, not at the game position divided again.
TEST_F(CursorTest, ANewImageUnderAMouseScaleShowsWhereThePointerIs) {
  DisplayHost().mouseScale = [] { return 2.0f; };
  ctx->ResetMouse();
  cursorX = 200;
  cursorY = 100;
  const auto second = TTexture::Create(kCursor, kCursor, true);
  for (int y = 0; y < kCursor; ++y)
    for (int x = 0; x < kCursor; ++x) second->GetSurface()->WriteArgb(x, y, cursor->GetSurface()->ReadArgb(x, y));
  ASSERT_TRUE(ctx->SetCursorImage(second, 0, 0));
  EXPECT_EQ(ctx->GetMousePos(), (TCursorPoint{100, 50}));
  const GfxSurface& front = *ctx->FrontBuffer();
  EXPECT_EQ(front.ReadArgb(200, 100), kInk);
  EXPECT_EQ(front.ReadArgb(207, 107), kInk) << "four game pixels of ink, eight display pixels";
  EXPECT_EQ(front.ReadArgb(100, 50), picture[50 * 640 + 100]) << "nothing at half the distance";
}
