// The window presenter hands a frame to the window only when the picture
// changed, and again when the window lost it.
#include <gtest/gtest.h>

#include "engine/render/WindowPresenter.h"
#include "platform/gfx/Gfx.h"

using namespace gfx;

TEST(WindowPresenter, AnUnchangedFrameIsNotHandedOverAgainUnlessTheWindowLostIt) {
  GfxMachine::Get().Reset();
  std::shared_ptr<GfxDirectDraw> dd;
  ASSERT_EQ(GfxDirectDraw::Create(0, dd), DD_OK);
  GfxSurfaceDesc d;
  d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
  d.caps = DDSCAPS_OFFSCREENPLAIN;
  d.width = 8;
  d.height = 4;
  d.pixelFormat = DescribeFormat(GfxFormat::X8R8G8B8);
  std::shared_ptr<GfxSurface> surface;
  ASSERT_EQ(dd->CreateSurface(d, surface), DD_OK);
  surface->WriteArgb(1, 1, 0xFF102030);

  WindowPresenter presenter(0);
  const GfxRect whole = surface->Bounds();
  presenter.SetShownArea(whole);  // as the display sets it to the window's area
  presenter.ShowFrame(*surface, whole);
  EXPECT_EQ(presenter.FramesShown(), 1);
  presenter.ShowFrame(*surface, whole);
  presenter.ShowFrame(*surface, GfxRect{0, 0, 2, 2});
  EXPECT_EQ(presenter.FramesShown(), 1) << "the same picture";

  surface->WriteArgb(7, 3, 0xFF405060);
  presenter.ShowFrame(*surface, whole);
  EXPECT_EQ(presenter.FramesShown(), 2);
  EXPECT_EQ(presenter.ShownPixel(7, 3), 0x405060u);

  presenter.ShowAgain();
  EXPECT_TRUE(presenter.ShowPending());
  EXPECT_EQ(presenter.FramesShown(), 3);
  presenter.ShowFrame(*surface, whole);
  EXPECT_EQ(presenter.FramesShown(), 3);
}
