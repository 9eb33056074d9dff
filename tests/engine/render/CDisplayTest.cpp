// Display set-up: full-screen depth choice, device fallback, present and
// off-screen surfaces.
#include "RenderFixture.h"
#include "engine/render/CDisplay.h"
#include "engine/render/OutOfVideoMemory.h"

using namespace gfx;

class CDisplayTest : public RenderFixture {};

TEST_F(CDisplayTest, SmallVideoMemoryDropsFullScreenTo16Bits) {
  GfxAdapterProfile p;
  // 8u << 20 is 8,388,608 bytes. Create asks for 32 bits per pixel, yet the back buffer comes out
  // as R5G6B5, so the depth argument is a wish that a small card overrules. The profile has to be
  // in place before Create chooses the depth.
  p.videoMemoryTotal = 8u << 20;
  GfxMachine::Get().SetProfile(p);
  CDisplay display;
  ASSERT_EQ(display.Create(5, 800, 600, 32, 0), S_OK);
  EXPECT_EQ(display.GetBackBuffer()->Format(), GfxFormat::R5G6B5);
  EXPECT_FALSE(display.IsWindowed());
  EXPECT_EQ(display.GetWindowRect(), (GfxRect{0, 0, 800, 600}));
  EXPECT_NE(Log().find("Created screen at 16 bpp."), std::string::npos);
}

TEST_F(CDisplayTest, UnlistedModeTriesTheNextDeviceThenGivesUp) {
  CDisplay display;
  EXPECT_EQ(display.Create(5, 801, 601, 32, 0), E_FAIL);
  const std::string log = Log();
  EXPECT_NE(log.find("Failed to create screen at 32 bpp."), std::string::npos);
  EXPECT_NE(log.find("Failed to create a DirectDraw device after trying all GUIDs"), std::string::npos);
  EXPECT_FALSE(display.WasCreatedOnce());
  EXPECT_EQ(display.GetDirectDraw(), nullptr);

  // Out of video memory is reported before the next device is tried; a
  // device with a GUID can be named in the flags.
  GfxAdapterProfile p;
  p.deviceCount = 2;
  GfxMachine::Get().SetProfile(p);
  // The injected fault is used up by the first Create. The second one, with no new fault, succeeds
  // on the same object, so a failed Create must leave the display fit for another try.
  GfxMachine::Get().InjectFault(GfxCall::SetCooperativeLevel, DDERR_OUTOFVIDEOMEMORY);
  int reported = 0;
  SetOutOfVideoMemoryHandler([&] { ++reported; });
  EXPECT_EQ(display.Create(5, 800, 600, 32, 0), E_FAIL);
  EXPECT_EQ(reported, 1);
  // 2u << 16 is 0x20000: the device number sits in the upper half of the flags.
  EXPECT_EQ(display.Create(5, 800, 600, 32, 2u << 16), S_OK);
  // The handler holds a reference to the local count, so it has to be taken out before the test
  // returns.
  SetOutOfVideoMemoryHandler({});
}

TEST_F(CDisplayTest, FlipAndWindowedPresentAndLoss) {
  CDisplay full;
  ASSERT_EQ(full.Create(5, 640, 480, 32, 0), S_OK);
  full.GetBackBuffer()->WriteArgb(3, 3, 0xFF00FF00);
  ASSERT_EQ(full.Present(), S_OK);
  EXPECT_EQ(full.GetFrontBuffer()->ReadArgb(3, 3), 0xFF00FF00u);
  GfxMachine::Get().InjectFault(GfxCall::Flip, DDERR_WASSTILLDRAWING);
  EXPECT_EQ(full.Present(), S_OK);  // repeated until the flip is taken
  // The caller still gets the loss code although the buffers are restored, because restoring a
  // DirectDraw surface brings back its memory and not its picture; the frame must be drawn again.
  GfxMachine::Get().InjectFault(GfxCall::Flip, DDERR_SURFACELOST);
  EXPECT_EQ(full.Present(), DDERR_SURFACELOST);
  EXPECT_FALSE(full.GetFrontBuffer()->IsLost());  // both buffers restored
  EXPECT_FALSE(full.GetBackBuffer()->IsLost());

  CDisplay windowed;
  ASSERT_EQ(windowed.CreateWindowedDisplay(0, 0, 32, 16, true, 0), S_OK);
  windowed.GetBackBuffer()->WriteArgb(0, 0, 0xFF123456);
  ASSERT_EQ(windowed.Present(), S_OK);
  EXPECT_EQ(windowed.GetFrontBuffer()->ReadArgb(0, 0), 0xFF123456u);
  // The window is 32 pixels wide, but a windowed front buffer spans the whole desktop.
  EXPECT_EQ(windowed.GetFrontBuffer()->Width(), 1920u);  // the desktop
}

TEST_F(CDisplayTest, OffScreenSurfaces) {
  CDisplay display;
  CDisplaySurface* surface = nullptr;
  // No display exists yet, hence E_POINTER. Once there is one, a null result pointer is a
  // different error.
  EXPECT_EQ(display.CreateSurface(&surface, 8, 8), E_POINTER);
  ASSERT_EQ(display.CreateWindowedDisplay(0, 0, 32, 16, false, 0), S_OK);
  EXPECT_EQ(display.CreateSurface(nullptr, 8, 8), E_INVALIDARG);
  const GfxPixelFormat format = DescribeFormat(GfxFormat::A4R4G4B4);
  ASSERT_EQ(display.CreateSurface(&surface, 8, 4, &format), S_OK);
  // The caller owns the surface that CreateSurface hands out.
  std::unique_ptr<CDisplaySurface> owned(surface);
  EXPECT_EQ(owned->GetDesc().width, 8u);
  EXPECT_EQ(owned->GetDesc().pixelFormat.format, GfxFormat::A4R4G4B4);
  EXPECT_TRUE(owned->GetDesc().caps & DDSCAPS_OFFSCREENPLAIN);
  GfxMachine::Get().InjectFault(GfxCall::CreateSurface, DDERR_OUTOFVIDEOMEMORY);
  int reported = 0;
  SetOutOfVideoMemoryHandler([&] { ++reported; });
  EXPECT_EQ(display.CreateSurface(&surface, 8, 4), DDERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(reported, 1);
  SetOutOfVideoMemoryHandler({});
}
