// Surfaces, blits, the flip chain, present targets, video memory and faults.
#include <gtest/gtest.h>

#include "platform/gfx/Gfx.h"

using namespace gfx;

namespace {

// Fixture for tests that need a live GfxDirectDraw. The machine behind it is one shared object, so
// it is reset before dd is created and again after the test; otherwise a profile, fault or present
// target set by one test could reach the next.
class GfxSurfaceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    GfxMachine::Get().Reset();
    // A fatal failure here makes gtest skip the test body, so the tests can use dd without
    // checking it for null.
    ASSERT_EQ(GfxDirectDraw::Create(0, dd), DD_OK);
  }
  void TearDown() override { GfxMachine::Get().Reset(); }

  // Creation is checked with EXPECT because ASSERT cannot be used in a function that returns a
  // value. After a failure the test keeps running with whatever pointer s holds.
  std::shared_ptr<GfxSurface> Make(uint32_t w, uint32_t h, GfxFormat f,
                                   uint32_t caps = DDSCAPS_OFFSCREENPLAIN) {
    GfxSurfaceDesc d;
    d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.caps = caps;
    d.width = w;
    d.height = h;
    d.pixelFormat = DescribeFormat(f);
    std::shared_ptr<GfxSurface> s;
    EXPECT_EQ(dd->CreateSurface(d, s), DD_OK);
    return s;
  }

  std::shared_ptr<GfxDirectDraw> dd;
};

// Records what a window would show.
struct RecordingTarget : GfxPresentTarget {
  int frames = 0;
  GfxRect lastArea;
  uint32_t firstPixel = 0;
  // Reads the pixel during the call, because the surface may be drawn on or flipped afterwards.
  // The sample is taken at the area's top-left corner in surface coordinates, not at (0, 0).
  void ShowFrame(const GfxSurface& s, const GfxRect& area) override {
    ++frames;
    lastArea = area;
    firstPixel = s.ReadArgb(area.left, area.top);
  }
};

}  // namespace

TEST(GfxPixelFormat, ConversionsWidenAndTruncate) {
  // argbIn packs to raw, and raw unpacks to argbOut. The two ends differ where a format drops low
  // bits, and formats without alpha come back opaque.
  struct Case {
    GfxFormat format;
    uint32_t argbIn, raw, argbOut;
  };
  // Worked example for X1R5G5B5: 0xFF->31, 0x80->16 and 0x40->8 pack to 0x7E08. Widening repeats
  // the top bits, so 16 becomes 0x84 and 8 becomes 0x42. In A4R4G4B4 each digit simply doubles, 8
  // to 0x88.
  const Case cases[] = {
      {GfxFormat::A8R8G8B8, 0x80FF8040, 0x80FF8040, 0x80FF8040},
      {GfxFormat::X8R8G8B8, 0x80FF8040, 0x00FF8040, 0xFFFF8040},
      {GfxFormat::R8G8B8, 0x12345678, 0x345678, 0xFF345678},
      // 5/6/5: 0xFF->31, 0x80->32 (of 63), 0x40->8; widened by bit replication
      {GfxFormat::R5G6B5, 0x80FF8040, 0xFC08, 0xFFFF8242},
      {GfxFormat::X1R5G5B5, 0x80FF8040, 0x7E08, 0xFFFF8442},
      {GfxFormat::A4R4G4B4, 0x80FF8040, 0x8F84, 0x88FF8844},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.format));
    EXPECT_EQ(PackArgb(c.format, c.argbIn), c.raw);
    EXPECT_EQ(UnpackToArgb(c.format, c.raw), c.argbOut);
    uint8_t row[8] = {};
    // White sets all colour bits, so it survives each format exactly. A wrong pixel stride would
    // show up in this second pixel.
    const uint32_t two[2] = {c.argbIn, 0xFFFFFFFF};
    ConvertRowFromArgb(c.format, two, row, 2);
    // Stored little-endian; the unused byte of X8R8G8B8 may hold anything.
    const uint32_t stored = c.format == GfxFormat::X8R8G8B8 ? 3 : BytesPerPixel(c.format);
    for (uint32_t i = 0; i < stored; ++i) EXPECT_EQ(row[i], uint8_t(c.raw >> (8 * i))) << "stored byte " << i;
    uint32_t back[2];
    ConvertRowToArgb(c.format, row, back, 2);
    EXPECT_EQ(back[0], c.argbOut);
    EXPECT_EQ(back[1], 0xFFFFFFFFu) << "second pixel must not be disturbed";
    EXPECT_EQ(FormatFromDescription(DescribeFormat(c.format)), c.format);
  }
}

TEST_F(GfxSurfaceTest, ColorFillClipsToRectAndRejectsBadRects) {
  auto s = Make(8, 4, GfxFormat::R5G6B5);
  GfxBltFx fx;
  // The fill value is in the surface's own format, not ARGB: 0xF800 is full red in 5/6/5 and reads
  // back as 0xFFFF0000.
  fx.fillColor = 0xF800;
  // Right and bottom are exclusive: columns 2 to 4 and rows 1 to 2 are filled, so (5, 2) and (2,
  // 3) stay black.
  const GfxRect r{2, 1, 5, 3};
  ASSERT_EQ(s->Blt(&r, nullptr, nullptr, DDBLT_COLORFILL, &fx), DD_OK);
  EXPECT_EQ(s->ReadArgb(2, 1), 0xFFFF0000u);
  EXPECT_EQ(s->ReadArgb(4, 2), 0xFFFF0000u);
  EXPECT_EQ(s->ReadArgb(5, 2), 0xFF000000u);
  EXPECT_EQ(s->ReadArgb(2, 3), 0xFF000000u);
  // A rectangle reaching past the 8-pixel width is refused, not trimmed to fit, and so is one
  // whose left equals its right.
  const GfxRect outside{6, 0, 9, 1}, empty{3, 3, 3, 4};
  EXPECT_EQ(s->Blt(&outside, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDRECT);
  EXPECT_EQ(s->Blt(&empty, nullptr, nullptr, DDBLT_COLORFILL, &fx), DDERR_INVALIDRECT);
}

TEST_F(GfxSurfaceTest, KeyedAndStretchedBlits) {
  auto src = Make(2, 2, GfxFormat::A8R8G8B8);
  src->WriteArgb(0, 0, 0xFF112233);
  src->WriteArgb(1, 0, 0xFFFF00FF);  // the key colour
  src->WriteArgb(0, 1, 0xFF445566);
  src->WriteArgb(1, 1, 0xFF778899);
  // Both ends of the key are the same value, so exactly one colour is keyed.
  const GfxColorKey key{0xFFFF00FF, 0xFFFF00FF};
  src->SetColorKey(&key);

  auto dst = Make(4, 4, GfxFormat::A8R8G8B8);
  GfxBltFx fx;
  // This colour occurs nowhere in the source, so finding it after a blit proves that the
  // destination pixel was skipped.
  fx.fillColor = 0xFF000001;
  dst->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx);
  // Null rectangles mean whole surfaces, so 2x2 stretches to 4x4. Destination (2, 0) samples
  // source (1, 0), the keyed texel, while (0, 3) samples (0, 1).
  ASSERT_EQ(dst->Blt(nullptr, src.get(), nullptr, DDBLT_KEYSRC | DDBLT_WAIT, nullptr), DD_OK);
  // 2x stretch with nearest texels; keyed texels leave the destination alone.
  EXPECT_EQ(dst->ReadArgb(1, 1), 0xFF112233u);
  EXPECT_EQ(dst->ReadArgb(2, 0), 0xFF000001u);
  EXPECT_EQ(dst->ReadArgb(3, 1), 0xFF000001u);
  EXPECT_EQ(dst->ReadArgb(0, 3), 0xFF445566u);
  EXPECT_EQ(dst->ReadArgb(3, 3), 0xFF778899u);

  // Without the key flag the key colour is copied; BltFast honours its own flag.
  ASSERT_EQ(dst->BltFast(0, 0, src.get(), nullptr, DDBLTFAST_NOCOLORKEY), DD_OK);
  EXPECT_EQ(dst->ReadArgb(1, 0), 0xFFFF00FFu);
  // Refill first, since the unkeyed copy above has overwritten the top-left corner and the next
  // checks rely on the fill colour.
  dst->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx);
  ASSERT_EQ(dst->BltFast(2, 2, src.get(), nullptr, DDBLTFAST_SRCCOLORKEY), DD_OK);
  EXPECT_EQ(dst->ReadArgb(3, 2), 0xFF000001u);
  EXPECT_EQ(dst->ReadArgb(2, 2), 0xFF112233u);
  // BltFast does not scale or clip: a 2x2 source placed at (3, 3) would end at 5 on a 4x4 surface.
  EXPECT_EQ(dst->BltFast(3, 3, src.get(), nullptr, 0), DDERR_INVALIDRECT);
}

TEST_F(GfxSurfaceTest, BltNeedsMatchingLayoutWhileGdiCopyConverts) {
  auto a32 = Make(2, 1, GfxFormat::A8R8G8B8);
  auto x32 = Make(2, 1, GfxFormat::X8R8G8B8);
  auto r16 = Make(2, 1, GfxFormat::R5G6B5);
  a32->WriteArgb(0, 0, 0x80FF0000);
  EXPECT_EQ(x32->Blt(nullptr, a32.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);  // same masks: raw copy
  EXPECT_EQ(r16->Blt(nullptr, a32.get(), nullptr, DDBLT_WAIT, nullptr), DDERR_INVALIDPIXELFORMAT);
  const GfxRect all{0, 0, 2, 1};
  // The destination comes first. Alpha 0x80 is lost in 5/6/5, so the half-transparent red reads
  // back opaque.
  ASSERT_EQ(GdiStretchCopy(*r16, all, *a32, all), DD_OK);
  EXPECT_EQ(r16->ReadArgb(0, 0), 0xFFFF0000u);
}

TEST_F(GfxSurfaceTest, LockCycle) {
  auto s = Make(4, 4, GfxFormat::X1R5G5B5);
  GfxLockedRect lr;
  const GfxRect r{1, 2, 3, 4};
  ASSERT_EQ(s->Lock(&r, lr), DD_OK);
  // The refused second lock is handed the same lr, and the write below still goes through it, so a
  // failed Lock must leave the caller's pointer intact.
  EXPECT_EQ(s->Lock(nullptr, lr), DDERR_SURFACEBUSY);
  // Sampled while the lock is held, so the test requires the version to rise by the end of Unlock;
  // a rise at Lock alone would not pass.
  const uint64_t before = s->Version();
  // bits points at the corner of the locked rectangle, not of the surface, and 0x1F sets all five
  // blue bits.
  lr.bits[0] = 0x1F;  // blue of (1, 2)
  ASSERT_EQ(s->Unlock(), DD_OK);
  EXPECT_GT(s->Version(), before);
  EXPECT_EQ(s->ReadArgb(1, 2), 0xFF0000FFu);
  EXPECT_EQ(s->Unlock(), DDERR_NOTLOCKED);
}

TEST_F(GfxSurfaceTest, FullScreenFlipSwapsBuffersAndShowsTheFront) {
  RecordingTarget target;
  GfxMachine::Get().SetPresentTarget(7, &target);
  ASSERT_EQ(dd->SetCooperativeLevel(7, DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN), DD_OK);
  ASSERT_EQ(dd->SetDisplayMode(800, 600, 16), DD_OK);
  // A refused mode leaves the current one in force: the surfaces created below still measure
  // 800x600.
  EXPECT_EQ(dd->SetDisplayMode(801, 600, 16), DDERR_INVALIDMODE);
  GfxSurfaceDesc d;
  // No size or format is given; the primary takes both from the display mode, which therefore has
  // to be set first.
  d.flags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
  d.caps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX | DDSCAPS_3DDEVICE;
  d.backBufferCount = 1;
  std::shared_ptr<GfxSurface> front, back;
  ASSERT_EQ(dd->CreateSurface(d, front), DD_OK);
  ASSERT_EQ(front->GetAttachedSurface(DDSCAPS_BACKBUFFER, back), DD_OK);
  EXPECT_EQ(front->Format(), GfxFormat::R5G6B5);
  EXPECT_EQ(back->Width(), 800u);
  back->WriteArgb(0, 0, 0xFF00FF00);
  // Flip exchanges the pixels behind the two objects, not the pointers: front remains the visible
  // surface and back now holds the old black front.
  ASSERT_EQ(front->Flip(), DD_OK);
  EXPECT_EQ(front->ReadArgb(0, 0), 0xFF00FF00u);
  EXPECT_EQ(back->ReadArgb(0, 0), 0xFF000000u);
  EXPECT_EQ(front->GetFlipStatus(DDGFS_ISFLIPDONE), DD_OK);
  // Exactly one frame means that neither creating the chain nor writing to the back buffer
  // presented anything.
  EXPECT_EQ(target.frames, 1);
  EXPECT_EQ(target.lastArea, (GfxRect{0, 0, 800, 600}));
  EXPECT_EQ(target.firstPixel, 0xFF00FF00u);
}

TEST_F(GfxSurfaceTest, WindowedPresentCopiesIntoTheWindowArea) {
  RecordingTarget target;
  GfxMachine::Get().SetPresentTarget(9, &target);
  ASSERT_EQ(dd->SetCooperativeLevel(9, DDSCL_NORMAL), DD_OK);
  GfxSurfaceDesc d;
  d.flags = DDSD_CAPS;
  d.caps = DDSCAPS_PRIMARYSURFACE;
  std::shared_ptr<GfxSurface> primary;
  ASSERT_EQ(dd->CreateSurface(d, primary), DD_OK);
  EXPECT_EQ(primary->Width(), 1920u);  // the desktop
  std::shared_ptr<GfxSurface> dummy;
  EXPECT_EQ(primary->GetAttachedSurface(DDSCAPS_BACKBUFFER, dummy), DDERR_NOTFOUND);
  EXPECT_EQ(primary->Flip(), DDERR_NOTFLIPPABLE);
  auto back = Make(64, 32, GfxFormat::A8R8G8B8, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
  back->WriteArgb(0, 0, 0xFF123456);
  // In desktop coordinates and 64x32 like the back buffer, so nothing is stretched.
  const GfxRect window{100, 50, 164, 82};
  GfxBltFx fx;
  fx.ddfx = DDBLTFX_NOTEARING;
  // In windowed mode this blit to the primary is what shows a frame, and the area reported is its
  // destination rectangle.
  ASSERT_EQ(primary->Blt(&window, back.get(), nullptr, DDBLT_WAIT | DDBLT_DDFX, &fx), DD_OK);
  EXPECT_EQ(primary->ReadArgb(100, 50), 0xFF123456u);
  EXPECT_EQ(target.frames, 1);
  EXPECT_EQ(target.lastArea, window);
  EXPECT_EQ(target.firstPixel, 0xFF123456u);
}

TEST_F(GfxSurfaceTest, InjectedSurfaceLossSticksUntilRestore) {
  auto a = Make(4, 4, GfxFormat::A8R8G8B8, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY);
  auto b = Make(4, 4, GfxFormat::A8R8G8B8, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_VIDEOMEMORY);
  // skip=1 lets one Blt through, so the first call succeeds and the second one fails.
  GfxMachine::Get().InjectFault(GfxCall::Blt, DDERR_SURFACELOST, /*skip=*/1);
  EXPECT_EQ(a->Blt(nullptr, b.get(), nullptr, DDBLT_WAIT, nullptr), DD_OK);
  EXPECT_EQ(a->Blt(nullptr, b.get(), nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
  EXPECT_TRUE(a->IsLost());
  GfxLockedRect lr;
  // Lock had no fault injected, so this error comes from the lost state that the failed Blt left
  // on the surface.
  EXPECT_EQ(a->Lock(nullptr, lr), DDERR_SURFACELOST);
  // Loss also counts on the source side: the blit fails when the surface it reads from is lost.
  EXPECT_EQ(b->Blt(nullptr, a.get(), nullptr, DDBLT_WAIT, nullptr), DDERR_SURFACELOST);
  ASSERT_EQ(a->Restore(), DD_OK);
  EXPECT_EQ(a->Lock(nullptr, lr), DD_OK);
  a->Unlock();

  GfxMachine::Get().LoseAllSurfaces();
  EXPECT_TRUE(a->IsLost());
  EXPECT_TRUE(b->IsLost());
}

TEST_F(GfxSurfaceTest, VideoMemoryIsAccountedAndRunsOut) {
  GfxAdapterProfile p;
  p.videoMemoryTotal = 100 * 1024;
  // dd already exists at this point, yet it reports the new total, so the profile takes effect
  // without creating it again.
  GfxMachine::Get().SetProfile(p);
  EXPECT_EQ(dd->VideoMemoryFree(), 100u * 1024);
  {
    // 64 * 64 * 4 bytes is 16 KiB, leaving 84 of 100. The enclosing block releases the surface,
    // which is what returns the memory for the check after it.
    auto tex = Make(64, 64, GfxFormat::A8R8G8B8, DDSCAPS_TEXTURE);  // 16 KiB
    EXPECT_EQ(dd->VideoMemoryFree(), 84u * 1024);
    GfxSurfaceDesc d;
    d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
    d.caps = DDSCAPS_TEXTURE;
    d.width = d.height = 256;  // 256 KiB: does not fit
    std::shared_ptr<GfxSurface> big;
    EXPECT_EQ(dd->CreateSurface(d, big), DDERR_OUTOFVIDEOMEMORY);
    // A plain off-screen surface that did not ask for video memory falls back.
    d.caps = DDSCAPS_OFFSCREENPLAIN;
    ASSERT_EQ(dd->CreateSurface(d, big), DD_OK);
    EXPECT_TRUE(big->Caps() & DDSCAPS_SYSTEMMEMORY);
  }
  EXPECT_EQ(dd->VideoMemoryFree(), 100u * 1024);

  // The 4x4 texture would easily fit, so the failure is the injected one. It is used up by one
  // call, and the identical retry succeeds.
  GfxMachine::Get().InjectFault(GfxCall::CreateSurface, DDERR_OUTOFVIDEOMEMORY);
  GfxSurfaceDesc d;
  d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT;
  d.caps = DDSCAPS_TEXTURE;
  d.width = d.height = 4;
  std::shared_ptr<GfxSurface> s;
  EXPECT_EQ(dd->CreateSurface(d, s), DDERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(dd->CreateSurface(d, s), DD_OK);
}

TEST_F(GfxSurfaceTest, DeviceEnumerationAndCreation) {
  GfxAdapterProfile p;
  p.deviceCount = 2;
  p.hardwareTransform = false;
  GfxMachine::Get().SetProfile(p);
  const auto devices = GfxDirectDraw::EnumerateDevices();
  ASSERT_EQ(devices.size(), 2u);
  EXPECT_FALSE(devices[0].hasGuid);
  EXPECT_TRUE(devices[1].hasGuid);
  std::shared_ptr<GfxDirectDraw> other;
  EXPECT_EQ(GfxDirectDraw::Create(3, other), DDERR_NOTFOUND);

  auto target = Make(16, 16, GfxFormat::A8R8G8B8, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
  std::shared_ptr<GfxDevice> device;
  // The profile has no hardware transform, so this kind is refused while plain Hardware works on
  // the same target.
  EXPECT_EQ(dd->CreateDevice(GfxDeviceKind::HardwareTnl, target, device), DDERR_NOTFOUND);
  EXPECT_EQ(dd->CreateDevice(GfxDeviceKind::Hardware, target, device), DD_OK);
  // Lacks DDSCAPS_3DDEVICE, and a surface without it is not accepted as a render target.
  auto plain = Make(16, 16, GfxFormat::A8R8G8B8);
  EXPECT_EQ(dd->CreateDevice(GfxDeviceKind::Hardware, plain, device), DDERR_INVALIDPARAMS);
}

TEST_F(GfxSurfaceTest, D3dxTexturesFitTheDevice) {
  struct Case {
    bool square;
    uint32_t maxSize, w, h, wantW, wantH;
  };
  // Sizes round up to powers of two, then square devices take the larger side for both, and the
  // maximum caps the result: 1000 would become 1024 but is held to 256, while 3 becomes 4.
  const Case cases[] = {
      {false, 2048, 100, 30, 128, 32}, {true, 2048, 100, 30, 128, 128}, {false, 256, 1000, 3, 256, 4}};
  for (const Case& c : cases) {
    GfxDeviceCaps caps;
    caps.squareTexturesOnly = c.square;
    caps.maxTextureWidth = caps.maxTextureHeight = c.maxSize;
    // Size and format are in-out arguments: the call overwrites the request with what was really
    // created, and Unknown is resolved to A8R8G8B8.
    uint32_t w = c.w, h = c.h;
    GfxFormat f = GfxFormat::Unknown;
    std::shared_ptr<GfxSurface> tex;
    ASSERT_EQ(D3DXCreateTexture(*dd, caps, w, h, f, tex), DD_OK);
    EXPECT_EQ(w, c.wantW);
    EXPECT_EQ(h, c.wantH);
    EXPECT_EQ(f, GfxFormat::A8R8G8B8);
    EXPECT_EQ(tex->Width(), c.wantW);
  }
  // Loading converts formats.
  GfxDeviceCaps caps;
  uint32_t w = 2, h = 1;
  GfxFormat f = GfxFormat::A4R4G4B4;
  std::shared_ptr<GfxSurface> tex;
  ASSERT_EQ(D3DXCreateTexture(*dd, caps, w, h, f, tex), DD_OK);
  const uint8_t rgb[6] = {0x00, 0x00, 0xFF, 0xFF, 0x00, 0x00};  // R8G8B8: red, blue
  ASSERT_EQ(D3DXLoadTextureFromMemory(*tex, nullptr, rgb, GfxFormat::R8G8B8, 6, 2, 1), DD_OK);
  EXPECT_EQ(tex->ReadArgb(0, 0), 0xFFFF0000u);
  EXPECT_EQ(tex->ReadArgb(1, 0), 0xFF0000FFu);
  // Two R8G8B8 pixels need 6 bytes per row, so a pitch of 2 is rejected.
  EXPECT_EQ(D3DXLoadTextureFromMemory(*tex, nullptr, rgb, GfxFormat::R8G8B8, 2, 2, 1), DDERR_INVALIDPARAMS);
}

TEST(GfxD3dx, OrthoOffCenterMapsCornersToClipSpace) {
  // Bottom (50) is larger than top (20), as in screen coordinates where y grows downwards, so y =
  // 50 maps to -1 and y = 20 to +1.
  const GfxMatrix m = D3DXMatrixOrthoOffCenterLH(10, 30, 50, 20, 0.1f, 1000.0f);
  // Multiplies a row vector by the matrix with w taken as 1, so the translation sits in row 3.
  auto apply = [&](float x, float y, float z, float out[4]) {
    for (int j = 0; j < 4; ++j) out[j] = x * m.m[0][j] + y * m.m[1][j] + z * m.m[2][j] + m.m[3][j];
  };
  float c[4];
  apply(10, 50, 0.1f, c);  // left, bottom, near
  EXPECT_NEAR(c[0], -1, 1e-5);
  EXPECT_NEAR(c[1], -1, 1e-5);
  EXPECT_NEAR(c[2], 0, 1e-5);
  EXPECT_NEAR(c[3], 1, 1e-6);
  apply(30, 20, 1000.0f, c);  // right, top, far
  EXPECT_NEAR(c[0], 1, 1e-5);
  EXPECT_NEAR(c[1], 1, 1e-5);
  EXPECT_NEAR(c[2], 1, 1e-4);
}
