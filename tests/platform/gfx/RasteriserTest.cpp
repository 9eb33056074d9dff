// Drawing through GfxDevice: rasterisation conventions, texture stage
// operations, filtering, addressing, alpha test, blending, primitive types
// and the viewport scissor, against golden images.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <vector>

#include "GoldenImage.h"
#include "platform/gfx/Gfx.h"
#include "platform/gfx/Rasteriser.h"

using namespace gfx;

namespace {

const std::string kGoldenFolder = std::string(VANTOREL_SOURCE_DIR) + "/tests/platform/gfx/golden";

// The members are public because the golden scenes below use the device and the helpers from free
// functions and lambdas, outside any test body. All drawing state lives on the one device, so a
// setting made by a helper stays in force until something sets it again.
class GfxDrawTest : public ::testing::Test {
 public:
  void SetUp() override {
    // The reset comes first so that nothing an earlier test left in the shared machine reaches the
    // objects created below. The vector unit is noted before a test can change it.
    GfxMachine::Get().Reset();
    simd = GetRasterSimd();
    ASSERT_EQ(GfxDirectDraw::Create(0, dd), DD_OK);
    target = MakeSurface(32, 32, GfxFormat::A8R8G8B8, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
    ASSERT_EQ(dd->CreateDevice(GfxDeviceKind::HardwareTnl, target, device), DD_OK);
    // With culling off, a test may list its vertices in either winding and still get its pixels.
    device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    // The scene stays open for the whole test, since DrawPrimitive refuses to work outside one.
    // Tests of the scene calls themselves end and begin it on their own.
    ASSERT_EQ(device->BeginScene(), D3D_OK);
  }

  std::shared_ptr<GfxSurface> MakeSurface(uint32_t w, uint32_t h, GfxFormat f, uint32_t caps) {
    GfxSurfaceDesc d;
    d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.caps = caps;
    d.width = w;
    d.height = h;
    d.pixelFormat = DescribeFormat(f);
    std::shared_ptr<GfxSurface> s;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and this method
    // returns a pointer. A failed creation is reported and the caller still goes on with whatever
    // `s` holds.
    EXPECT_EQ(dd->CreateSurface(d, s), DD_OK);
    return s;
  }

  // A 4x4 texture: distinct colours, alpha rising from 0 (top-left) to 255.
  std::shared_ptr<GfxSurface> Checker() {
    auto t = MakeSurface(4, 4, GfxFormat::A8R8G8B8, DDSCAPS_TEXTURE);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) {
        // Sixteen texels in steps of 17 cover the whole range: texel (0, 0) has 0, texel (3, 1)
        // has 7 * 17 = 119, texel (3, 3) has 15 * 17 = 255. Each alpha therefore names one texel.
        const uint32_t a = uint32_t((y * 4 + x) * 17);
        // Two base colours alternate as on a chessboard, and the sum on the next line sets the
        // texels of each apart. A carry may run from blue into green (0x2040FF + 0x20 = 0x20411F),
        // but none reaches alpha: the largest sum is 0xFF5040.
        const uint32_t rgb = ((x + y) & 1) ? 0xFF2020 : 0x2040FF;
        t->WriteArgb(x, y, (a << 24) | (rgb + uint32_t(x * 0x10 + y * 0x1000)));
      }
    return t;
  }

  void Fill(uint32_t argb) {
    GfxBltFx fx;
    // The fill value is in the surface's own pixel format. It can be passed on as ARGB here
    // because the target is A8R8G8B8; the 16-bit test below has to give a packed value.
    fx.fillColor = argb;
    target->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx);
  }

  // A screen-space quad as a fan.
  void Quad(float x0, float y0, float x1, float y1, uint32_t color, float u0 = 0, float v0 = 0, float u1 = 1,
            float v1 = 1) {
    // The corners go round from the top left, so the fan's triangles are 0-1-2 and 0-2-3 and share
    // the falling diagonal. Pixel centres lie on integers, so edges at 1.5 and 5.5 cover the
    // columns 2 to 5.
    const GfxTLVertex v[4] = {{x0, y0, 0, 1, color, 0, u0, v0},
                              {x1, y0, 0, 1, color, 0, u1, v0},
                              {x1, y1, 0, 1, color, 0, u1, v1},
                              {x0, y1, 0, 1, color, 0, u0, v1}};
    // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs on.
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, v, 4, 0), D3D_OK);
  }

  void Blend(uint32_t src, uint32_t dst) {
    // Blending stays enabled for later draws. A test that goes through several modes has to clear
    // this state itself for the case without blending.
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, src);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, dst);
  }

  // The second argument of both operations is the current colour, which at stage 0 is the vertex's
  // diffuse colour. A caller that wants another second argument must set it after this call, or it
  // is overwritten here.
  void Stage(uint32_t colorOp, uint32_t colorArg1, uint32_t alphaOp, uint32_t alphaArg1) {
    device->SetTextureStageState(0, D3DTSS_COLOROP, colorOp);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, colorArg1);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_CURRENT);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, alphaOp);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, alphaArg1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_CURRENT);
  }

  // A 16x16 texture of scattered colours whose alpha runs through 0, 255
  // and values between, in blocks and singly.
  std::shared_ptr<GfxSurface> Noise() {
    auto t = MakeSurface(16, 16, GfxFormat::A8R8G8B8, DDSCAPS_TEXTURE);
    // A fixed start value and a linear congruential step give the same texture on every run; the
    // unsigned product simply wraps at 32 bits. Colour and alpha are taken from the upper bits
    // because the lowest bits of such a sequence repeat after a few steps.
    uint32_t state = 99;
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        state = state * 1664525u + 1013904223u;
        // The kind of alpha changes by 4x4 blocks along the diagonals: texel (0, 0) falls in a
        // block of 0, (5, 0) in a block of 255, (8, 0) in a block of scattered values and (9, 5)
        // in a block of 0 again, since 2 + 1 = 3.
        const uint32_t a = (x / 4 + y / 4) % 3 == 0 ? 0 : (x / 4 + y / 4) % 3 == 1 ? 255 : state >> 24;
        t->WriteArgb(x, y, (a << 24) | ((state >> 4) & 0xFFFFFF));
      }
    return t;
  }

  // A 22x18 quad centred on (16, 16), turned by `angle`, over texture
  // coordinates -0.3 .. -0.3 + 1.9 * scale across and 0.1 .. 0.1 + 1.1 * scale down.
  void TurnedQuad(float angle, float scale, uint32_t color) {
    // The angle is in radians. The corners lie sqrt(11 * 11 + 9 * 9), about 14.2, from the centre
    // (16, 16), so at any angle the quad stays between 1.8 and 30.2 and inside the 32x32 target.
    const float c = std::cos(angle), s = std::sin(angle);
    const float corners[4][2] = {{-11, -9}, {11, -9}, {11, 9}, {-11, 9}};
    // At scale 1 the coordinates run from -0.3 to 1.6 across and from 0.1 to 1.2 down. They leave
    // 0 .. 1 on three sides, so the addressing mode shows in the picture.
    const float u0 = -0.3f, v0 = 0.1f, u1 = u0 + 1.9f * scale, v1 = v0 + 1.1f * scale;
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    GfxTLVertex v[4];
    for (int i = 0; i < 4; ++i)
      v[i] = {16 + corners[i][0] * c - corners[i][1] * s,
              16 + corners[i][0] * s + corners[i][1] * c,
              0,
              1,
              color,
              0,
              uv[i][0],
              uv[i][1]};
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, v, 4, 0), D3D_OK);
  }

  // Alpha counts like the colour channels, and 0 means that the images are identical. `b` is read
  // at the indices of `a`, so it must have at least as many pixels; the callers pass two pictures
  // of the same target.
  static int WorstChannelDifference(const ArgbImage& a, const ArgbImage& b) {
    int worst = 0;
    for (size_t i = 0; i < a.pixels.size(); ++i)
      for (int sh = 0; sh < 32; sh += 8)
        worst = std::max(worst, std::abs(int((a.pixels[i] >> sh) & 255) - int((b.pixels[i] >> sh) & 255)));
    return worst;
  }

  // Both filters are set together so that a test need not know whether its quad enlarges or
  // shrinks the texture.
  void Filter(uint32_t f) {
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, f);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, f);
  }

  // The vector unit is a setting outside the fixture, so a test that switches it would otherwise
  // change how the tests after it draw.
  void TearDown() override { SetRasterSimd(simd); }

  RasterSimd simd = RasterSimd::Sse2;
  std::shared_ptr<GfxDirectDraw> dd;
  std::shared_ptr<GfxSurface> target;
  std::shared_ptr<GfxDevice> device;
};

}  // namespace

TEST_F(GfxDrawTest, PixelCentresOnIntegersAndTexelsMapOneToOne) {
  Fill(0);
  auto tex = Checker();
  device->SetTexture(0, tex);
  Filter(D3DTFG_POINT);
  Stage(D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DTA_TEXTURE);
  // Four texels lie over four pixels. The centre of pixel 2 is half a pixel inside the left edge,
  // which gives u = 0.5 / 4 = 0.125, the middle of texel 0; hence the shift by 2 and 3 in the
  // comparison below.
  Quad(1.5f, 2.5f, 5.5f, 6.5f, 0xFFFFFFFF);  // covers pixels 2..5 x 3..6
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 3 && y < 7;
      EXPECT_EQ(target->ReadArgb(x, y), inside ? tex->ReadArgb(x - 2, y - 3) : 0u) << x << "," << y;
    }
  // Bilinear at exact texel centres gives the texels too.
  Fill(0);
  // At a texel's exact centre the neighbours have weight zero, so a bilinear result that differs
  // from the texel means the coordinates are shifted.
  Filter(D3DTFG_LINEAR);
  Quad(1.5f, 2.5f, 5.5f, 6.5f, 0xFFFFFFFF);
  EXPECT_EQ(target->ReadArgb(3, 4), tex->ReadArgb(1, 1));
  EXPECT_EQ(target->ReadArgb(5, 6), tex->ReadArgb(3, 3));
}

TEST_F(GfxDrawTest, SharedEdgesAreFilledExactlyOnce) {
  Fill(0);
  // Adding source and destination makes the target count: a pixel drawn once holds 0x01010101 and
  // one drawn twice holds 0x02020202, which the upper limit below catches.
  Blend(D3DBLEND_ONE, D3DBLEND_ONE);
  Stage(D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_DIFFUSE);
  // A fan of ten triangles around a point with odd edge slopes.
  std::vector<GfxTLVertex> v;
  v.push_back({16.3f, 15.7f, 0, 1, 0x01010101, 0, 0, 0});
  // Eleven rim points give ten triangles; the last point falls on the first again, up to rounding,
  // and closes the fan.
  for (int i = 0; i <= 10; ++i) {
    const float a = float(i) * 6.2831853f / 10.0f;
    v.push_back(
        GfxTLVertex{16.3f + 13.1f * std::cos(a), 15.7f + 12.9f * std::sin(a), 0, 1, 0x01010101, 0, 0, 0});
  }
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, v.data(), uint32_t(v.size()), 0),
            D3D_OK);
  int covered = 0;
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 32; ++x) {
      const uint32_t p = target->ReadArgb(x, y);
      ASSERT_LE(p, 0x01010101u) << "overdraw at " << x << "," << y;
      covered += p != 0;
    }
  // The upper limit alone would also pass for an empty target. The ten triangles have an area of
  // about 497 pixels, so 400 leaves room for the rim while missing triangles are still noticed.
  EXPECT_GT(covered, 400);
}

TEST_F(GfxDrawTest, UnsetTextureSamplesOpaqueWhite) {
  Fill(0);
  device->SetTexture(0, nullptr);
  // The white sample is multiplied by the diffuse colour and leaves it unchanged, in alpha as
  // well, so the exact vertex colour is expected in the target.
  Stage(D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTOP_MODULATE, D3DTA_TEXTURE);
  Quad(-0.5f, -0.5f, 3.5f, 3.5f, 0x80336699);
  EXPECT_EQ(target->ReadArgb(1, 1), 0x80336699u);
}

TEST_F(GfxDrawTest, DrawingNeedsASceneAndAKnownFormat) {
  // All three vertices are zero, so the triangle has no area and the test is about return values
  // only.
  const GfxTLVertex v[3] = {};
  // The unknown vertex format is tried while the scene is open, so that the result comes from the
  // format and not from the missing scene.
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0x42, v, 3, 0), DDERR_INVALIDPARAMS);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0), D3DERR_SCENE_NOT_IN_SCENE);
  EXPECT_EQ(device->EndScene(), D3DERR_SCENE_NOT_IN_SCENE);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  EXPECT_EQ(device->BeginScene(), D3DERR_SCENE_IN_SCENE);
  // The injected fault is used up by one call: the first draw returns it and the same draw after
  // it succeeds.
  GfxMachine::Get().InjectFault(GfxCall::DrawPrimitive, DDERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0), DDERR_OUTOFVIDEOMEMORY);
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0), D3D_OK);
  // This has to be the last step, because the target stays lost and every further draw on it would
  // report that.
  target->MarkLost();
  EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 3, 0), DDERR_SURFACELOST);
}

TEST_F(GfxDrawTest, ViewportMustLieInsideTheTarget) {
  EXPECT_EQ(device->SetViewport({0, 0, 32, 32, 0, 1}), D3D_OK);
  // The viewport begins at 8 and is 25 wide, so it ends at 33, one pixel past the target. The next
  // call shows that an empty viewport is refused too.
  EXPECT_EQ(device->SetViewport({8, 8, 25, 8, 0, 1}), DDERR_INVALIDPARAMS);
  EXPECT_EQ(device->SetViewport({0, 0, 0, 8, 0, 1}), DDERR_INVALIDPARAMS);
  GfxViewport vp;
  device->GetViewport(vp);
  // The refused calls must leave the last accepted viewport in force, so the width is still 32.
  EXPECT_EQ(vp.width, 32u);
}

TEST_F(GfxDrawTest, HugeAndInvalidCoordinatesAreSafe) {
  Fill(0);
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // As a list these are three triangles: one with huge positions, one with positions that are not
  // finite, and one with ordinary positions whose texture coordinates are infinite or not a
  // number. Read as lines, the first eight vertices give four pairs that mix the same values.
  const GfxTLVertex v[9] = {
      {-1e30f, -1e30f, 0, 1, 0xFFFFFFFF, 0, 0, 0}, {1e30f, 0, 0, 1, 0xFFFFFFFF, 0, 1e30f, 0},
      {0, 1e30f, 0, 1, 0xFFFFFFFF, 0, 0, nan},     {nan, 0, 0, 1, 0xFFFFFFFF, 0, 0, 0},
      {inf, 3, 0, 1, 0xFFFFFFFF, 0, 0, 0},         {3, inf, 0, 1, 0xFFFFFFFF, 0, 0, 0},
      {0, 0, 0, 1, 0xFFFFFFFF, 0, inf, 0},         {40, 0, 0, 1, 0xFFFFFFFF, 0, -inf, 0},
      {0, 40, 0, 1, 0xFFFFFFFF, 0, nan, nan}};
  device->SetTexture(0, Checker());
  for (uint32_t mode : {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP})
    for (uint32_t f : {D3DTFG_POINT, D3DTFG_LINEAR}) {
      device->SetTextureStageState(0, D3DTSS_ADDRESS, mode);
      Filter(f);
      // Such input is not an error: the draw has to return normally with D3D_OK. The pixels it
      // leaves are not looked at, and the target is filled again afterwards.
      EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 9, 0), D3D_OK);
      EXPECT_EQ(device->DrawPrimitive(D3DPT_LINELIST, D3DFVF_TLVERTEX, v, 8, 0), D3D_OK);
    }
  // A textured quad whose texture coordinates cannot be stepped is left out;
  // without a texture the same coordinates do not matter.
  Fill(0);
  Quad(4, 4, 12, 12, 0xFF00FF00, 0, 0, inf, 1);
  Quad(14, 4, 22, 12, 0xFF00FF00, nan, 0, 1, 1);
  EXPECT_EQ(target->ReadArgb(8, 8), 0u);
  EXPECT_EQ(target->ReadArgb(18, 8), 0u);
  device->SetTexture(0, nullptr);
  // The colour now comes from the vertices alone, so the very coordinates that suppressed the two
  // quads above may not suppress this one.
  Quad(4, 4, 12, 12, 0xFF00FF00, nan, nan, inf, 1);
  EXPECT_EQ(target->ReadArgb(8, 8), 0xFF00FF00u);
}

class GfxGoldenTest : public GfxDrawTest {
 public:
  // gtest's Test class leaves TestBody pure virtual. The empty override makes the fixture a class
  // that can be created as a plain local object, once for each golden scene, with SetUp called by
  // hand.
  void TestBody() override {}
};

// Golden scenes: each draws into the 32x32 target over a grey background.
struct GoldenCase {
  // Also the name of the PNG in the golden folder, so renaming a case means renaming its image.
  const char* name;
  // The largest difference allowed in a channel. Scenes at 0 must match to the bit; the others
  // leave one or two steps for rounding.
  int tolerance;
  // Runs on a fresh device over the grey fill, so a scene sets only what differs from the device's
  // initial state.
  std::function<void(GfxGoldenTest&)> draw;
};

namespace {

// The textured, modulated sprite that most cases draw.
void Sprite(GfxGoldenTest& t, uint32_t color = 0xFFFFFFFF) {
  t.device->SetTexture(0, t.Checker());
  // The quad covers the pixels 4 to 27, so each of the four texels across becomes 6 pixels wide.
  t.Quad(3.5f, 3.5f, 27.5f, 27.5f, color);
}

void Modulate(GfxGoldenTest& t) {
  // The second factor is the vertex colour; with the sprite's default of opaque white the texels
  // come through unchanged.
  t.Stage(D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTOP_MODULATE, D3DTA_TEXTURE);
}

const GoldenCase kGoldenCases[] = {
    {"blend_srcalpha_invsrcalpha", 2,
     [](GfxGoldenTest& t) {
       Modulate(t);
       t.Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
       t.Filter(D3DTFG_LINEAR);
       // Green is at 0xC0, about three quarters, and the rest is full, so a sprite drawn without
       // the vertex colour would differ from the image.
       Sprite(t, 0xFFFFC0FF);
     }},
    {"blend_off_tfactor_alpha", 2,
     [](GfxGoldenTest& t) {
       // Alpha comes from the factor alone. With blending off it is stored as it is, so the sprite
       // ends up with alpha 255 everywhere although the texture's alpha begins at 0.
       t.Stage(D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTOP_SELECTARG1, D3DTA_TFACTOR);
       t.device->SetRenderState(D3DRENDERSTATE_TEXTUREFACTOR, 0xFFFFFFFF);
       t.Filter(D3DTFG_POINT);
       Sprite(t);
     }},
    {"blend_srcalpha_one", 2,
     [](GfxGoldenTest& t) {
       Modulate(t);
       t.Blend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
       t.Filter(D3DTFG_POINT);
       Sprite(t);
     }},
    {"blend_zero_invsrccolor", 2,
     [](GfxGoldenTest& t) {
       Modulate(t);
       // The source adds nothing itself and only darkens what is there: a channel of 255 turns the
       // grey 128 to 0, a channel of 0 leaves it. Alpha does not weigh the colour here, so
       // transparent texels darken as well.
       t.Blend(D3DBLEND_ZERO, D3DBLEND_INVSRCCOLOR);
       t.Filter(D3DTFG_POINT);
       Sprite(t);
     }},
    {"blend_zero_srccolor", 2,
     [](GfxGoldenTest& t) {
       Modulate(t);
       // The target is multiplied by the source: grey 128 under a channel of 0x20 becomes about
       // 128 * 32 / 255 = 16.
       t.Blend(D3DBLEND_ZERO, D3DBLEND_SRCCOLOR);
       t.Filter(D3DTFG_POINT);
       Sprite(t);
     }},
    {"alpha_replicate_into_grey", 2,
     [](GfxGoldenTest& t) {
       // The texel's alpha is copied into all three colour channels, so the sprite becomes a grey
       // ramp from black at the top left to white at the bottom right, which the blend then adds
       // to the background.
       t.Stage(D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_ALPHAREPLICATE, D3DTOP_SELECTARG1, D3DTA_TFACTOR);
       t.Blend(D3DBLEND_SRCALPHA, D3DBLEND_ONE);
       t.Filter(D3DTFG_POINT);
       Sprite(t);
     }},
    {"filter_point", 0,
     [](GfxGoldenTest& t) {
       Modulate(t);
       t.Filter(D3DTFG_POINT);
       Sprite(t);
     }},
    {"filter_bilinear", 2,
     [](GfxGoldenTest& t) {
       Modulate(t);
       t.Filter(D3DTFG_LINEAR);
       Sprite(t);
     }},
    {"address_wrap", 2,
     [](GfxGoldenTest& t) {
       Modulate(t);
       t.Filter(D3DTFG_LINEAR);
       t.device->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
       t.device->SetTexture(0, t.Checker());
       // Coordinates from -1 to 2 put three texture widths across the 32 pixels, so repeats are
       // seen on both sides of the original and negative coordinates are used too.
       t.Quad(-0.5f, -0.5f, 31.5f, 31.5f, 0xFFFFFFFF, -1, -1, 2, 2);
     }},
    {"address_mirror", 2,
     [](GfxGoldenTest& t) {
       Modulate(t);
       t.Filter(D3DTFG_LINEAR);
       // The two directions are set one by one here, where the wrap and clamp scenes use the state
       // that sets both at once.
       t.device->SetTextureStageState(0, D3DTSS_ADDRESSU, D3DTADDRESS_MIRROR);
       t.device->SetTextureStageState(0, D3DTSS_ADDRESSV, D3DTADDRESS_MIRROR);
       t.device->SetTexture(0, t.Checker());
       t.Quad(-0.5f, -0.5f, 31.5f, 31.5f, 0xFFFFFFFF, -1, -1, 2, 2);
     }},
    {"address_clamp", 2,
     [](GfxGoldenTest& t) {
       Modulate(t);
       t.Filter(D3DTFG_LINEAR);
       t.device->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
       t.device->SetTexture(0, t.Checker());
       // The texture itself fills only the middle third in each direction; the rest must be its
       // edge texels drawn out.
       t.Quad(-0.5f, -0.5f, 31.5f, 31.5f, 0xFFFFFFFF, -1, -1, 2, 2);
     }},
    {"alpha_test_greaterequal", 0,
     [](GfxGoldenTest& t) {
       Modulate(t);
       t.Filter(D3DTFG_POINT);
       t.device->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 1);
       // The texel alphas are multiples of 17: the eighth, 119, fails and the ninth, 136, passes.
       // The upper two texel rows therefore leave the background and the lower two are drawn.
       t.device->SetRenderState(D3DRENDERSTATE_ALPHAREF, 128);
       t.device->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATEREQUAL);
       Sprite(t);
     }},
    {"primitive_triangle_list_gouraud", 1,
     [](GfxGoldenTest& t) {
       // The first triangle is opaque. The second has alpha 0x80 and lies partly over it, so the
       // image holds blending over the grey background as well as over a shaded triangle.
       const GfxTLVertex v[6] = {{2, 2, 0, 1, 0xFFFF0000, 0, 0, 0},   {29, 4, 0, 1, 0xFF00FF00, 0, 0, 0},
                                 {6, 20, 0, 1, 0xFF0000FF, 0, 0, 0},  {30, 10, 0, 1, 0x80FFFFFF, 0, 0, 0},
                                 {28, 30, 0, 1, 0x80FFFF00, 0, 0, 0}, {10, 29, 0, 1, 0x8000FFFF, 0, 0, 0}};
       t.Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
       t.device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, v, 6, 0);
     }},
    {"primitive_triangle_fan_flat", 0,
     [](GfxGoldenTest& t) {
       // Five vertices give three triangles round the first one. All colours differ, so with flat
       // shading the image also records which vertex lends each triangle its colour.
       const GfxTLVertex v[5] = {{16, 16, 0, 1, 0xFFFF8000, 0, 0, 0},
                                 {16, 1, 0, 1, 0xFF0000FF, 0, 0, 0},
                                 {30, 12, 0, 1, 0xFF00FF00, 0, 0, 0},
                                 {24, 30, 0, 1, 0xFFFF0000, 0, 0, 0},
                                 {4, 26, 0, 1, 0xFF000000, 0, 0, 0}};
       t.device->SetRenderState(D3DRENDERSTATE_SHADEMODE, D3DSHADE_FLAT);
       t.device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, v, 5, 0);
     }},
    {"primitive_line_list", 0,
     [](GfxGoldenTest& t) {
       // One line that is wider than high, one that is higher than wide and runs upwards, and one
       // that is level.
       const GfxTLVertex v[6] = {{1, 1, 0, 1, 0xFFFF0000, 0, 0, 0},  {30, 9, 0, 1, 0xFFFF0000, 0, 0, 0},
                                 {4, 30, 0, 1, 0xFF00FF00, 0, 0, 0}, {12, 2, 0, 1, 0xFF00FF00, 0, 0, 0},
                                 {2, 16, 0, 1, 0xFF0000FF, 0, 0, 0}, {31, 16, 0, 1, 0xFF0000FF, 0, 0, 0}};
       t.device->DrawPrimitive(D3DPT_LINELIST, D3DFVF_TLVERTEX, v, 6, 0);
     }},
    {"viewport_scissor_projected", 1,
     [](GfxGoldenTest& t) {
       // Untransformed pre-lit vertices through an orthographic projection
       // over the whole target, drawn with a smaller viewport: the viewport
       // maps and scissors.
       t.device->SetViewport({4, 8, 20, 16, 0, 1});
       // The projection spans 20 by 16 units, the size of the viewport, so a unit is a pixel. The
       // corner at 12 lands at 4 + 11.5 = 15.5 across and 8 + 11.5 = 19.5 down, while the corners
       // at -10 lie outside and are cut at the viewport's left and top edges.
       t.device->SetTransform(D3DTRANSFORMSTATE_PROJECTION,
                              D3DXMatrixOrthoOffCenterLH(0.5f, 20.5f, 16.5f, 0.5f, 0.1f, 1000.0f));
       // These vertices bring their own colours and have no normals, so lighting is turned off to
       // have the colours used as given.
       t.device->SetRenderState(D3DRENDERSTATE_LIGHTING, 0);
       const GfxLVertex v[4] = {{-10, -10, 0.5f, 0, 0xFF00C000, 0, 0, 0},
                                {12, -10, 0.5f, 0, 0xFF00C0C0, 0, 0, 0},
                                {12, 12, 0.5f, 0, 0xFFC000C0, 0, 0, 0},
                                {-10, 12, 0.5f, 0, 0xFFC0C000, 0, 0, 0}};
       t.device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_LVERTEX, v, 4, 0);
     }},
    {"lit_vertices_material", 1,
     [](GfxGoldenTest& t) {
       // No light is set, so the colour is the material's ambient part under white ambient light
       // plus its emission: red 0.5 + 0.25 = 0.75, green 0.25, blue 1.
       GfxMaterial m;
       m.diffuse = {1, 1, 1, 1};
       m.ambient = {0.5f, 0.25f, 1.0f, 1};
       m.emissive = {0.25f, 0, 0, 1};
       t.device->SetMaterial(m);
       t.device->SetRenderState(D3DRENDERSTATE_AMBIENT, 0xFFFFFFFF);
       t.device->SetTransform(D3DTRANSFORMSTATE_PROJECTION,
                              D3DXMatrixOrthoOffCenterLH(-0.5f, 31.5f, 31.5f, -0.5f, 0.1f, 1000.0f));
       const GfxVertex v[3] = {
           {4, 4, 1, 0, 0, -1, 0, 0}, {28, 8, 1, 0, 0, -1, 0, 0}, {10, 28, 1, 0, 0, -1, 0, 0}};
       t.device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_VERTEX, v, 3, 0);
     }},
};

}  // namespace

TEST(GfxGolden, Scenes) {
  for (const GoldenCase& c : kGoldenCases) {
    SCOPED_TRACE(c.name);
    // A new object for every scene gives each one its own device and target, so no state passes
    // from one scene to the next.
    GfxGoldenTest t;
    t.SetUp();
    t.Fill(0xFF808080);
    c.draw(t);
    const std::string diff =
        gfxtest::CompareWithGolden(SurfaceToImage(*t.target), kGoldenFolder, c.name, c.tolerance);
    // EXPECT lets the loop go on, so one run reports every scene that differs.
    EXPECT_TRUE(diff.empty()) << diff;
    GfxMachine::Get().Reset();
  }
}

TEST_F(GfxDrawTest, SixteenBitTargetsConvertOnStore) {
  auto t16 = MakeSurface(8, 8, GfxFormat::R5G6B5, DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE);
  std::shared_ptr<GfxDevice> d16;
  ASSERT_EQ(dd->CreateDevice(GfxDeviceKind::Hardware, t16, d16), DD_OK);
  ASSERT_EQ(d16->BeginScene(), D3D_OK);
  // Alpha must come from the vertices' 0x80 for the blend below to mix the two colours about half
  // and half.
  d16->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  d16->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
  d16->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  d16->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  GfxBltFx fx;
  // In the target's own packing these are the five blue bits, all set.
  fx.fillColor = 0x001F;  // blue
  t16->Blt(nullptr, nullptr, nullptr, DDBLT_COLORFILL, &fx);
  const GfxTLVertex v[4] = {{-0.5f, -0.5f, 0, 1, 0x80FF0000, 0, 0, 0},
                            {7.5f, -0.5f, 0, 1, 0x80FF0000, 0, 0, 0},
                            {7.5f, 7.5f, 0, 1, 0x80FF0000, 0, 0, 0},
                            {-0.5f, 7.5f, 0, 1, 0x80FF0000, 0, 0, 0}};
  ASSERT_EQ(d16->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, v, 4, 0), D3D_OK);
  // Red becomes 255 * 128 / 255 = 128 and blue 255 * 127 / 255 = 127, that is 0x80007F. The
  // expected value goes through the same packing and unpacking, so it loses the same low bits as
  // the stored pixel.
  EXPECT_EQ(t16->ReadArgb(3, 3), UnpackToArgb(GfxFormat::R5G6B5, PackArgb(GfxFormat::R5G6B5, 0xFF80007F)));
}

// The span fast paths (steady rows, two pixels at a time) must draw what the
// general per-channel pipeline draws. The general pipeline is forced by
// taking alpha as texture times an opaque texture factor, which changes
// nothing in the result.
TEST_F(GfxDrawTest, FastPathsAgreeWithTheGeneralPipeline) {
  auto tex = Checker();
  device->SetTexture(0, tex);
  // Draws one picture with the current vector unit. `general` changes the way to the result and
  // not the result; a `blendSrc` of 0 stands for no blending.
  auto draw = [&](bool general, float angle, uint32_t address, uint32_t filter, uint32_t blendSrc,
                  uint32_t blendDst, uint32_t color) {
    Fill(0xFF806040);
    Filter(filter);
    device->SetTextureStageState(0, D3DTSS_ADDRESS, address);
    Stage(D3DTOP_MODULATE, D3DTA_TEXTURE, general ? D3DTOP_MODULATE : D3DTOP_SELECTARG1, D3DTA_TEXTURE);
    // This must follow Stage, which sets the second alpha argument to the current colour.
    device->SetTextureStageState(0, D3DTSS_ALPHAARG2, general ? D3DTA_TFACTOR : D3DTA_CURRENT);
    device->SetRenderState(D3DRENDERSTATE_TEXTUREFACTOR, 0xFFFFFFFF);
    if (blendSrc) {
      Blend(blendSrc, blendDst);
    } else {
      // The device keeps blending from the combination before, so it has to be switched off
      // explicitly.
      device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    }
    TurnedQuad(angle, 1.0f, color);
    return SurfaceToImage(*target);
  };
  for (RasterSimd simd : {RasterSimd::Sse2, RasterSimd::Avx2, RasterSimd::Avx512}) {
    // A unit the processor lacks is refused and left out.
    if (!SetRasterSimd(simd)) continue;
    // At angle 0 the texture row stays the same along a span; at 0.5 both coordinates change from
    // pixel to pixel.
    for (float angle : {0.0f, 0.5f})
      for (uint32_t address : {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP})
        for (uint32_t filter : {D3DTFG_POINT, D3DTFG_LINEAR})
          for (auto [src, dst] : {std::pair{0u, 0u},
                                  {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                                  {D3DBLEND_SRCALPHA, D3DBLEND_ONE}})
            for (uint32_t color : {0xFFFFFFFFu, 0xFFC08040u}) {
              SCOPED_TRACE(testing::Message() << int(simd) << " " << angle << " " << address << " " << filter
                                              << " " << src << " " << std::hex << color);
              const ArgbImage fast = draw(false, angle, address, filter, src, dst, color);
              const ArgbImage general = draw(true, angle, address, filter, src, dst, color);
              // Filtering may round the other way (rows are filtered before columns on steady spans).
              EXPECT_LE(WorstChannelDifference(fast, general), filter == D3DTFG_POINT ? 1 : 2);
            }
  }
}

// A band whose colour changes only from row to row (the menu's fading
// clouds: alpha down the band, texture coordinates sheared) takes its own
// span loop, which must draw exactly what the general pipeline draws. The
// general pipeline is forced by letting the right corners' colour differ by
// a thousandth, which changes no channel's byte: every row's colour lies on
// a whole value.
TEST_F(GfxDrawTest, RowColourBandsMatchTheGeneralPipeline) {
  std::vector<uint32_t> texels(16 * 8);
  uint32_t state = 7;
  for (uint32_t& t : texels) {
    state = state * 1664525u + 1013904223u;
    t = state;
  }
  // The rasteriser is called directly, without the device, because the vertices need fractional
  // channel values: a packed 32-bit vertex colour could not hold the nudge of 0.001.
  auto draw = [&](float nudge, uint32_t filter, uint32_t address, uint32_t blendDst, bool alphaTest,
                  bool modulateColour) {
    Fill(0xC0806040);
    RasterState s;
    s.target = target.get();
    s.scissor = {0, 0, 32, 32};
    s.texels = texels.data();
    // The size must agree with the 16 * 8 texels above, which are read straight from the vector.
    s.texWidth = 16;
    s.texHeight = 8;
    s.magFilter = s.minFilter = filter;
    s.addressU = s.addressV = address;
    s.colorOp = modulateColour ? D3DTOP_MODULATE : D3DTOP_SELECTARG1;
    s.alphaOp = D3DTOP_MODULATE;
    s.alphaArg2 = D3DTA_DIFFUSE;
    s.alphaTest = alphaTest;
    s.alphaFunc = D3DCMP_GREATEREQUAL;
    s.alphaRef = 60;
    // A `blendDst` of 0 stands for no blending, and the two factors below then do not matter.
    s.blend = blendDst != 0;
    s.srcBlend = D3DBLEND_SRCALPHA;
    s.dstBlend = blendDst;
    // Rows 2 .. 29, 15 levels of alpha and 5 of green apart.
    auto corner = [&](float x, float y, float u, float v, float right) {
      const float row = y - 2.0f;
      // Green falls from 250 to 110 and alpha from 240 to 30 down the 28 rows. At row 24 alpha is
      // 240 - 180 = 60, just the reference, so with the alpha test on, even opaque texels vanish
      // below that row. `right` is added to red, green and alpha alike.
      return RasterVertex{x, y, 0, 1, 200 + right, 250 - 5 * row + right, 90, 240 - 7.5f * row + right, u, v};
    };
    // The band covers the columns 2 to 30, an odd 29 pixels, so loops over several pixels leave a
    // remainder. The left edge slides from u = 0.2 to -0.4 while the right one stays at 1.3, so u
    // advances by 1.1 over the width in one half and by 1.7 in the other.
    const RasterVertex v0 = corner(1.5f, 2, 0.2f, -0.1f, 0), v1 = corner(30.5f, 2, 1.3f, -0.1f, nudge),
                       v2 = corner(30.5f, 30, 1.3f, 0.9f, nudge), v3 = corner(1.5f, 30, -0.4f, 0.9f, 0);
    RasteriseQuad(s, v0, v1, v2, v3);
    return SurfaceToImage(*target);
  };
  for (uint32_t filter : {D3DTFG_POINT, D3DTFG_LINEAR})
    for (uint32_t address : {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP})
      for (uint32_t blendDst : {0u, uint32_t(D3DBLEND_INVSRCALPHA), uint32_t(D3DBLEND_ONE)})
        for (bool alphaTest : {false, true})
          for (bool modulateColour : {false, true}) {
            SCOPED_TRACE(testing::Message() << filter << " " << address << " " << blendDst << " " << alphaTest
                                            << " " << modulateColour);
            const ArgbImage band = draw(0.0f, filter, address, blendDst, alphaTest, modulateColour);
            const ArgbImage general = draw(0.001f, filter, address, blendDst, alphaTest, modulateColour);
            // No rounding difference is allowed: the band loop must agree to the bit.
            EXPECT_EQ(WorstChannelDifference(band, general), 0);
          }
}

// A level line of one colour (a span of screen text) is shaded as a run; it
// must cover and colour exactly the pixels the general line walk does. The
// walk is forced by lowering one end by a ten-thousandth, which moves no
// pixel to another row.
TEST_F(GfxDrawTest, LevelLinesMatchTheGeneralLineWalk) {
  // `drop` lowers the second end. At 0 the line is level and may take the run; any other value
  // makes it slope and leads to the general walk.
  auto draw = [&](float drop, float x0, float x1, float y, uint32_t blendDst, bool alphaTest, bool factor) {
    Fill(0xC0806040);
    RasterState s;
    s.target = target.get();
    // Smaller than the target on each side, so that the clipping of both ways is compared along
    // with their colours.
    s.scissor = {3, 2, 29, 30};
    // Without the factor the second argument is taken alone, so the texture named as first
    // argument plays no part.
    s.colorOp = factor ? D3DTOP_MODULATE : D3DTOP_SELECTARG2;
    s.alphaOp = factor ? D3DTOP_MODULATE : D3DTOP_SELECTARG2;
    // The factor's complement times the diffuse colour, and its alpha times
    // the diffuse alpha replicated.
    s.colorArg1 = factor ? D3DTA_TFACTOR | D3DTA_COMPLEMENT : D3DTA_TEXTURE;
    s.alphaArg1 = factor ? D3DTA_TFACTOR : D3DTA_TEXTURE;
    s.alphaArg2 = factor ? D3DTA_DIFFUSE | D3DTA_ALPHAREPLICATE : D3DTA_CURRENT;
    s.textureFactor = 0xC0305070;
    s.alphaTest = alphaTest;
    s.alphaFunc = D3DCMP_GREATER;
    // Alpha is 150 without the factor and about 192 * 150 / 255 = 113 with it. Both pass, so the
    // alpha test is worked through without emptying the picture.
    s.alphaRef = 100;
    s.blend = blendDst != 0;
    s.srcBlend = D3DBLEND_SRCALPHA;
    s.dstBlend = blendDst;
    RasteriseLine(s, RasterVertex{x0, y, 0, 1, 40, 200, 90, 150, 0, 0},
                  RasterVertex{x1, y + drop, 0, 1, 40, 200, 90, 150, 0, 0});
    return SurfaceToImage(*target);
  };
  const struct {
    // In turn: an ordinary line between pixels, one drawn from right to left, one running out of
    // the scissor on both sides along its first row, one wholly left of it, and a short one near
    // its lower edge.
    float x0, x1, y;
  } lines[] = {{5.25f, 20.75f, 7}, {20.5f, 4.5f, 9.4f}, {-3, 40, 2}, {0, 2, 10}, {8, 9.6f, 29.6f}};
  for (const auto& l : lines)
    for (uint32_t blendDst : {0u, uint32_t(D3DBLEND_INVSRCALPHA), uint32_t(D3DBLEND_ONE)})
      for (bool alphaTest : {false, true})
        for (bool factor : {false, true}) {
          SCOPED_TRACE(testing::Message() << l.x0 << " " << l.x1 << " " << l.y << " " << blendDst << " "
                                          << alphaTest << " " << factor);
          EXPECT_EQ(WorstChannelDifference(draw(0, l.x0, l.x1, l.y, blendDst, alphaTest, factor),
                                           draw(0.0001f, l.x0, l.x1, l.y, blendDst, alphaTest, factor)),
                    0);
        }
}

// The wide span loops compute what the SSE2 ones do, so every vector unit
// draws exactly the same pixels in every configuration the fast pipeline takes.
TEST_F(GfxDrawTest, VectorUnitsDrawTheSamePixels) {
  // Collects the wide units the processor has by trying to select them. The trial leaves one of
  // them selected, which does not matter because every draw below selects its own unit first.
  std::vector<RasterSimd> wide;
  for (RasterSimd simd : {RasterSimd::Avx2, RasterSimd::Avx512})
    if (SetRasterSimd(simd)) wide.push_back(simd);
  if (wide.empty()) GTEST_SKIP() << "no wide vector unit on this processor";
  device->SetTexture(0, Noise());
  struct Alpha {
    uint32_t op, arg1;
  };
  auto draw = [&](RasterSimd simd, float angle, float scale, uint32_t address, uint32_t filter, Alpha alpha,
                  uint32_t blendSrc, uint32_t blendDst, uint32_t alphaFunc, uint32_t color) {
    SetRasterSimd(simd);
    Fill(0x80806040);
    Filter(filter);
    device->SetTextureStageState(0, D3DTSS_ADDRESS, address);
    Stage(D3DTOP_MODULATE, D3DTA_TEXTURE, alpha.op, alpha.arg1);
    // Only the factor's alpha is used, and 0x90 is also the reference of the alpha test. Alpha
    // taken from the factor thus equals the reference exactly: GREATEREQUAL keeps all of the quad
    // and LESS none of it.
    device->SetRenderState(D3DRENDERSTATE_TEXTUREFACTOR, 0x9080FFFF);
    device->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, alphaFunc != D3DCMP_ALWAYS);
    device->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, alphaFunc);
    device->SetRenderState(D3DRENDERSTATE_ALPHAREF, 0x90);
    if (blendSrc) {
      Blend(blendSrc, blendDst);
    } else {
      device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    }
    TurnedQuad(angle, scale, color);
    return SurfaceToImage(*target);
  };
  // The last angle turns the quad upside down, so the texture is stepped backwards along nearly
  // level rows. A scale of 0.7 puts about 21 texels across the 22 pixels, a scale of 3.5 about
  // 106, so neighbouring pixels read texels far apart.
  for (float angle : {0.0f, 0.4f, 3.0f, 3.14159265f})
    for (float scale : {0.7f, 3.5f})
      for (uint32_t address : {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP})
        for (uint32_t filter : {D3DTFG_POINT, D3DTFG_LINEAR})
          for (Alpha alpha : {Alpha{D3DTOP_SELECTARG1, D3DTA_TEXTURE}, Alpha{D3DTOP_MODULATE, D3DTA_TEXTURE},
                              Alpha{D3DTOP_SELECTARG1, D3DTA_TFACTOR}})
            for (auto [src, dst] : {std::pair{0u, 0u},
                                    {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                                    {D3DBLEND_SRCALPHA, D3DBLEND_ONE}})
              for (uint32_t func : {D3DCMP_ALWAYS, D3DCMP_LESS, D3DCMP_GREATEREQUAL})
                for (uint32_t color : {0xFFFFFFFFu, 0xA0C08040u}) {
                  SCOPED_TRACE(testing::Message()
                               << angle << " " << scale << " " << address << " " << filter << " " << alpha.op
                               << " " << alpha.arg1 << " " << src << " " << func << " " << std::hex << color);
                  const ArgbImage sse2 =
                      draw(RasterSimd::Sse2, angle, scale, address, filter, alpha, src, dst, func, color);
                  // ASSERT ends the test at the first difference; with this many combinations one
                  // fault would otherwise fill the log.
                  for (RasterSimd simd : wide)
                    ASSERT_EQ(WorstChannelDifference(sse2, draw(simd, angle, scale, address, filter, alpha,
                                                                src, dst, func, color)),
                              0)
                        << int(simd);
                }
}

// The span loops of every vector unit against arithmetic written out here:
// each pixel takes one texel (texel centres, so filtering adds nothing),
// x * y / 255 and the blend sums are rounded to nearest. Runs on whatever
// unit the processor picked and on every unit it has, SSE2 at least; bands
// of 32, 27 and 1 pixels reach the wide loops, the pair loops and the single
// last pixel.
TEST_F(GfxDrawTest, SpanLoopsMatchAnExactBlendReference) {
  auto tex = MakeSurface(32, 32, GfxFormat::A8R8G8B8, DDSCAPS_TEXTURE);
  // Copies of the texture and the background are kept here so that the expected pixels never
  // depend on reading a surface back.
  std::vector<uint32_t> texels(32 * 32), below(32 * 32);
  uint32_t state = 7;
  auto next = [&] { return state = state * 1664525u + 1013904223u; };
  for (int i = 0; i < 32 * 32; ++i) {
    const uint32_t r = next();
    // Every seventh texel is transparent and the one after it opaque. Since 32 is not a multiple
    // of 7, the pattern moves along from row to row and meets every position within a vector.
    const uint32_t a = i % 7 == 0 ? 0 : i % 7 == 1 ? 255 : r >> 24;
    texels[size_t(i)] = (a << 24) | (next() >> 8);
    tex->WriteArgb(i % 32, i / 32, texels[size_t(i)]);
    below[size_t(i)] = next();
  }
  device->SetTexture(0, tex);
  // Equals x * y / 255 rounded to nearest in whole numbers: 160 * 200 / 255 is 125.49, and (64000
  // + 255) / 510 gives 125. A tie cannot occur because 255 is odd.
  const auto mul = [](uint32_t x, uint32_t y) { return (2 * x * y + 255) / 510; };
  const auto channel = [](uint32_t c, int sh) { return (c >> sh) & 255; };
  struct Band {
    int y0, y1, x0, x1;
  };
  // The rows of the bands do not overlap and together fill the target. The two narrower bands
  // leave pixels beside them, which must keep the background.
  const Band bands[] = {{0, 11, 0, 32}, {11, 22, 3, 30}, {22, 32, 6, 7}};
  // Read before the loop below, which changes the selected unit as it finds out which ones exist.
  const RasterSimd picked = GetRasterSimd();
  std::vector<RasterSimd> units{picked};
  for (RasterSimd unit : {RasterSimd::Sse2, RasterSimd::Avx2, RasterSimd::Avx512})
    if (SetRasterSimd(unit)) units.push_back(unit);
  ASSERT_GE(units.size(), 2u);  // SSE2 is always there
  for (RasterSimd unit : units)
    for (uint32_t filter : {D3DTFG_POINT, D3DTFG_LINEAR})
      for (uint32_t address : {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP})
        for (bool modulateAlpha : {false, true})
          for (auto [src, dst] : {std::pair{0u, 0u},
                                  {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA},
                                  {D3DBLEND_SRCALPHA, D3DBLEND_ONE}})
            for (uint32_t color : {0xFFFFFFFFu, 0xA0C08040u}) {
              SCOPED_TRACE(testing::Message() << "unit " << int(unit) << " filter " << filter << " address "
                                              << address << " alpha " << modulateAlpha << " blend " << src << "/"
                                              << dst << " colour " << std::hex << color);
              ASSERT_TRUE(SetRasterSimd(unit));
              // The whole background is written again for each combination, because the draws
              // before it have blended into it.
              for (int i = 0; i < 32 * 32; ++i) target->WriteArgb(i % 32, i / 32, below[size_t(i)]);
              Filter(filter);
              device->SetTextureStageState(0, D3DTSS_ADDRESS, address);
              Stage(D3DTOP_MODULATE, D3DTA_TEXTURE, modulateAlpha ? D3DTOP_MODULATE : D3DTOP_SELECTARG1,
                    D3DTA_TEXTURE);
              if (src) {
                Blend(src, dst);
              } else {
                device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
              }
              for (const Band& b : bands)
                Quad(float(b.x0) - 0.5f, float(b.y0) - 0.5f, float(b.x1) - 0.5f, float(b.y1) - 0.5f, color,
                     float(b.x0) / 32, float(b.y0) / 32, float(b.x1) / 32, float(b.y1) / 32);
              int wrong = 0;
              for (const Band& b : bands)
                for (int y = b.y0; y < b.y1; ++y)
                  for (int x = 0; x < 32; ++x) {
                    const uint32_t d = below[size_t(y * 32 + x)], t = texels[size_t(y * 32 + x)];
                    uint32_t want = d;
                    if (x >= b.x0 && x < b.x1) {
                      const uint32_t a = modulateAlpha ? mul(t >> 24, color >> 24) : t >> 24;
                      // The source colour: each texel channel times the vertex colour's, and alpha
                      // either multiplied likewise or taken from the texel alone.
                      uint32_t s = a << 24;
                      for (int sh = 0; sh < 24; sh += 8) s |= mul(channel(t, sh), channel(color, sh)) << sh;
                      want = 0;
                      // Alpha goes through the same formula as the colours, so when blending it is
                      // mixed with the target's alpha too.
                      for (int sh = 0; sh < 32; sh += 8) {
                        const uint32_t sc = channel(s, sh), dc = channel(d, sh);
                        // The additive mode rounds the weighted source, then adds and stops at
                        // 255. The other mode adds both products first and rounds once: source 200
                        // over 100 at alpha 128 is (25600 + 12700) / 255 = 150.2, so 150.
                        const uint32_t out = src == 0                ? sc
                                             : dst == D3DBLEND_ONE ? std::min(255u, dc + mul(sc, a))
                                                                   : (2 * (sc * a + dc * (255 - a)) + 255) / 510;
                        want |= out << sh;
                      }
                    }
                    const uint32_t got = target->ReadArgb(x, y);
                    // Counts every wrong pixel but prints only the first three of a combination.
                    if (got != want && ++wrong <= 3)
                      ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << got << " instead of " << want
                                    << " (texel " << t << ", below " << d << ")";
                  }
              if (wrong) FAIL() << wrong << " pixels differ";
            }
}

// A fan of two triangles drawn as one quad gives exactly the pixels of the two
// triangles drawn apart.
TEST_F(GfxDrawTest, QuadsDrawWhatTheirTwoTrianglesDraw) {
  device->SetTexture(0, Noise());
  Stage(D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTOP_MODULATE, D3DTA_TEXTURE);
  Blend(D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
  struct Case {
    const char* name;
    float x[4], y[4];
    // The colour of the fourth corner, which belongs to the second triangle only. When it differs
    // from the others, that triangle is shaded and the first stays plain.
    uint32_t lastColor;
    float u0 = 0.1f, u1 = 1.3f, v0 = 0.2f, v1 = 0.9f;
  };
  const uint32_t color = 0xF0FFC0A0u;
  // The glyph row covers only pixel row 10. In the case on texel centres v is 0.34375 on all
  // corners, and 0.34375 * 16 = 5.5 is the middle of texel row 5.
  const Case cases[] = {
      {"sprite on pixel edges", {3.5f, 27.5f, 27.5f, 3.5f}, {2.5f, 2.5f, 29.5f, 29.5f}, color},
      {"sprite between pixels", {3.2f, 28.7f, 28.7f, 3.2f}, {2.9f, 2.9f, 21.3f, 21.3f}, color},
      {"one-pixel glyph row", {1.25f, 30.6f, 30.6f, 1.25f}, {9.5f, 9.5f, 10.5f, 10.5f}, color},
      // v on a texel row's centre: the row is read from the texture in place.
      {"row on texel centres", {2.0f, 14.0f, 14.0f, 2.0f}, {3.0f, 3.0f, 4.0f, 4.0f}, color, 0.1f, 0.6f, 0.34375f,
       0.34375f},
      {"turned sprite", {16.0f, 29.0f, 16.0f, 3.0f}, {2.0f, 15.0f, 28.0f, 15.0f}, color},
      {"trapezoid", {8.0f, 24.0f, 30.0f, 2.0f}, {4.0f, 4.0f, 28.0f, 28.0f}, color},
      {"shaded halves", {3.5f, 27.5f, 27.5f, 3.5f}, {2.5f, 2.5f, 29.5f, 29.5f}, 0x80FF0000u},
  };
  for (uint32_t filter : {D3DTFG_POINT, D3DTFG_LINEAR})
    for (const Case& c : cases) {
      SCOPED_TRACE(testing::Message() << c.name << " " << filter);
      Filter(filter);
      const float u[4] = {c.u0, c.u1, c.u1, c.u0}, v[4] = {c.v0, c.v0, c.v1, c.v1};
      GfxTLVertex fan[4], list[6];
      for (int i = 0; i < 4; ++i)
        fan[i] = {c.x[i], c.y[i], 0, 1, i == 3 ? c.lastColor : color, 0, u[i], v[i]};
      // The two triangles a fan of four vertices stands for, in the same vertex order.
      const int order[6] = {0, 1, 2, 0, 2, 3};
      for (int i = 0; i < 6; ++i) list[i] = fan[order[i]];
      Fill(0xFF204060);
      ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLEFAN, D3DFVF_TLVERTEX, fan, 4, 0), D3D_OK);
      const ArgbImage quad = SurfaceToImage(*target);
      // Filled again because the draw blends; otherwise the triangles would be mixed with the quad
      // drawn before them.
      Fill(0xFF204060);
      ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, D3DFVF_TLVERTEX, list, 6, 0), D3D_OK);
      // A filtered upright rectangle is drawn one span a row, stepping its
      // coordinates from the row's first pixel rather than from both sides of
      // the diagonal: a weight may round one step apart.
      const bool upright = c.x[0] == c.x[3] && c.y[0] == c.y[1] && c.lastColor == color;
      // One step of difference is allowed only for the first four cases, and only with linear
      // filtering. The turned, slanted and shaded quads, and everything with point filtering, must
      // match exactly.
      EXPECT_LE(WorstChannelDifference(quad, SurfaceToImage(*target)),
                filter == D3DTFG_LINEAR && upright ? 1 : 0);
    }
}
