// Coverage runs drawn by the device in one pass against the same runs drawn
// as the level lines they stand for: the same pixels for every state the
// device takes, and nothing drawn for the states it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "HandRuns.h"
#include "platform/gfx/Gfx.h"
#include "platform/gfx/Rasteriser.h"

using namespace gfx;

namespace {

constexpr int kW = 64, kH = 48;

// Runs of every length up to `longest` with random levels in the four
// colours, two colours over the same pixels on some rows, laid out as the
// buffer holds them.
struct Runs {
  std::vector<HandRun> hand;
  LaidRuns laid;

  explicit Runs(std::mt19937& rng, int longest = 40) {
    for (int n = 1; n <= longest; ++n) {
      HandRun r{n % 20 - 4, (n * 7) % 11 - 3, {}, n % 4};
      for (int k = 0; k < n; ++k) r.levels.push_back(uint8_t(rng() % 17));
      hand.push_back(r);
    }
    hand.push_back({2, 0, {16, 16, 16, 0, 8, 16}, 3});
    hand.push_back({2, 1, {16, 4, 16, 16}, 0});
    laid = LayOut(hand);
  }
};

// The colours of a paint: colour k at full coverage is colours[k], level L
// has L / 16 of its alpha; a level with no alpha is drawn only when `all`.
struct Levels {
  uint32_t diffuse[4][16];
  uint32_t drawn[4];
  Levels(const uint32_t colours[4], bool all) {
    for (int k = 0; k < 4; ++k) {
      drawn[k] = 0;
      for (int level = 1; level <= 16; ++level) {
        const uint32_t argb = (uint32_t(level) * (colours[k] >> 24) >> 4) << 24 | (colours[k] & 0xFFFFFFu);
        diffuse[k][level - 1] = argb;
        if (argb >> 24 != 0 || all) drawn[k] |= 1u << level;
      }
    }
  }
};

struct Offsets {
  float start, end, row;
};

class CoverageDeviceTest : public ::testing::Test {
 public:
  void SetUp() override {
    GfxMachine::Get().Reset();
    saved = GetRasterSimd();
    ASSERT_EQ(GfxDirectDraw::Create(0, dd), DD_OK);
  }
  void TearDown() override { SetRasterSimd(saved); }

  std::shared_ptr<GfxSurface> Target(GfxFormat format, uint32_t seed) {
    GfxSurfaceDesc d;
    d.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    d.caps = DDSCAPS_OFFSCREENPLAIN | DDSCAPS_3DDEVICE;
    d.width = kW;
    d.height = kH;
    d.pixelFormat = DescribeFormat(format);
    std::shared_ptr<GfxSurface> s;
    EXPECT_EQ(dd->CreateSurface(d, s), DD_OK);
    if (!s) return s;
    std::mt19937 rng(seed);
    const bool wide = BytesPerPixel(format) == 4;
    for (int y = 0; y < kH; ++y) {
      uint8_t* row = s->Row(uint32_t(y));
      for (int x = 0; x < kW; ++x) {
        // Every byte of a 32-bit pixel random, the unused one of X8R8G8B8 too.
        const uint32_t v = rng();
        std::memcpy(row + x * (wide ? 4 : 2), &v, wide ? 4 : 2);
      }
    }
    return s;
  }

  std::shared_ptr<GfxDevice> Device(const std::shared_ptr<GfxSurface>& target) {
    std::shared_ptr<GfxDevice> device;
    EXPECT_EQ(dd->CreateDevice(GfxDeviceKind::Hardware, target, device), DD_OK);
    if (device) {
      EXPECT_EQ(device->BeginScene(), D3D_OK);
    }
    return device;
  }

  // The runs as the level lines of screen vertices they stand for.
  static void DrawAsLines(GfxDevice& device, const Runs& runs, int penX, int penY, const Levels& levels,
                          const Offsets& o) {
    for (const HandRun& r : runs.hand) {
      const int x = penX + r.x, y = penY + r.y, n = int(r.levels.size());
      for (int k = 0; k < n;) {
        const int level = r.levels[size_t(k)], start = k;
        while (k < n && r.levels[size_t(k)] == level) ++k;
        if (level == 0 || !(levels.drawn[r.colour] >> level & 1)) continue;
        const uint32_t argb = levels.diffuse[r.colour][level - 1];
        const GfxTLVertex line[2] = {
            {float(x + start) + o.start, float(y) + o.row, 0.1f, 0.5f, argb, 0, 0, 0},
            {float(x + k) + o.end, float(y) + o.row, 0.1f, 0.5f, argb, 0, 0, 0}};
        ASSERT_EQ(device.DrawPrimitive(D3DPT_LINELIST, D3DFVF_TLVERTEX, line, 2, 0), D3D_OK);
      }
    }
  }

  static std::vector<uint8_t> Bytes(const GfxSurface& s) {
    const size_t rowBytes = s.Width() * BytesPerPixel(s.Format());
    std::vector<uint8_t> out;
    for (uint32_t y = 0; y < s.Height(); ++y) out.insert(out.end(), s.Row(y), s.Row(y) + rowBytes);
    return out;
  }

  // The byte offset of the first difference, or -1.
  static long FirstDifference(const GfxSurface& a, const GfxSurface& b) {
    const std::vector<uint8_t> x = Bytes(a), y = Bytes(b);
    const auto at = std::mismatch(x.begin(), x.end(), y.begin(), y.end());
    return at.first == x.end() && at.second == y.end() ? -1 : long(at.first - x.begin());
  }

  std::shared_ptr<GfxDirectDraw> dd;
  RasterSimd saved = RasterSimd::Sse2;
};

// The states text meets: each blend mode of the display layer, an alpha test,
// a stage that takes alpha from the texture factor.
struct StateCase {
  const char* name;
  std::function<void(GfxDevice&)> set;
};

const StateCase kStates[] = {
    {"blend by alpha",
     [](GfxDevice& d) {
       d.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
       d.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
       d.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
       d.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
     }},
    {"additive",
     [](GfxDevice& d) {
       d.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
       d.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
       d.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
       d.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
     }},
    {"darken by inverse colour",
     [](GfxDevice& d) {
       d.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
       d.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ZERO);
       d.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCCOLOR);
     }},
    {"blending off, alpha from the factor",
     [](GfxDevice& d) {
       d.SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TFACTOR);
       d.SetRenderState(D3DRENDERSTATE_TEXTUREFACTOR, 0xC0FFFFFFu);
     }},
    {"alpha test over a blend",
     [](GfxDevice& d) {
       d.SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
       d.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
       d.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
       d.SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
       d.SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, 1);
       d.SetRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_GREATER);
       d.SetRenderState(D3DRENDERSTATE_ALPHAREF, 100);
     }},
};

}  // namespace

// One paint through every case, so that a change of state, colours or
// offsets the paint fails to notice shows as a difference too.
TEST_F(CoverageDeviceTest, DrawsThePixelsOfTheLevelLinesInEveryUnitStateAndClip) {
  std::mt19937 rng(11);
  // Runs of at most one step of a unit, at most the padding, and longer.
  const Runs shapes[] = {Runs(rng, 8), Runs(rng, 16), Runs(rng, 40)};
  const uint32_t colourSets[][4] = {{0xFF000000u, 0x80C08040u, 0x00FFFFFFu, 0xFF2060A0u},
                                    {0x0AFF8000u, 0xFFFFFFFFu, 0x40102030u, 0xC0E0E0E0u}};
  const Offsets offsets[] = {{0.25f, 0.25f, 0.25f}, {-0.75f, -0.75f, 0.25f}, {-1.0f, -0.75f, 0.5f}};
  // Mostly a viewport that cuts the target, so that its edges and the
  // target's differ; and the whole target with runs over its last pixels,
  // where a step past the edge would leave the surface's memory.
  const GfxViewport cut{5, 4, 50, 36, 0.0f, 1.0f}, whole{0, 0, kW, kH, 0.0f, 1.0f};
  struct Pen {
    const char* name;
    int x, y;
    const GfxViewport& viewport;
  } pens[] = {{"inside", 12, 9, cut}, {"left", 3, 9, cut},     {"right", 40, 9, cut},
              {"top", 12, -2, cut},   {"bottom", 12, 30, cut}, {"last pixels", kW - 9, kH - 4, whole}};
  CoveragePaint paint;
  int units = 0, drawn = 0;
  for (RasterSimd unit : {RasterSimd::Sse2, RasterSimd::Avx2, RasterSimd::Avx512}) {
    if (!SetRasterSimd(unit)) continue;
    ++units;
    for (const Runs& runs : shapes)
      for (GfxFormat format : {GfxFormat::A8R8G8B8, GfxFormat::X8R8G8B8})
        for (const StateCase& state : kStates)
          for (size_t set = 0; set < 2; ++set)
            for (const Offsets& o : offsets)
              for (const Pen& pen : pens) {
                SCOPED_TRACE(testing::Message()
                             << "runs up to " << runs.hand.size() - 2 << ", unit " << int(unit) << ", format "
                             << int(format) << ", " << state.name << ", colours " << set << ", offsets "
                             << o.start << " " << o.end << " " << o.row << ", " << pen.name);
                const bool all = set == 1;
                const Levels levels(colourSets[set], all);
                auto byLines = Target(format, uint32_t(drawn));
                auto byRuns = Target(format, uint32_t(drawn));
                auto lineDevice = Device(byLines);
                auto runDevice = Device(byRuns);
                ASSERT_TRUE(lineDevice && runDevice);
                for (GfxDevice* d : {lineDevice.get(), runDevice.get()}) {
                  state.set(*d);
                  ASSERT_EQ(d->SetViewport(pen.viewport), D3D_OK);
                }
                DrawAsLines(*lineDevice, runs, pen.x, pen.y, levels, o);
                for (int k = 0; k < 4; ++k) paint.SetLevels(k, levels.diffuse[k], levels.drawn[k]);
                paint.SetOffsets(o.start, o.end, o.row);
                ASSERT_EQ(runDevice->DrawCoverage(runs.laid.shape, pen.x, pen.y, paint), D3D_OK);
                ASSERT_EQ(FirstDifference(*byRuns, *byLines), -1);
                ++drawn;
              }
  }
  EXPECT_GE(units, 1);
}

// A later state change on the same device reaches the next draw.
TEST_F(CoverageDeviceTest, FollowsTheDevicesStateFromOneDrawToTheNext) {
  std::mt19937 rng(5);
  const Runs runs(rng);
  const uint32_t colours[4] = {0xFF000000u, 0x80C08040u, 0x60FFFFFFu, 0xFF2060A0u};
  const Levels levels(colours, false);
  const Offsets o{0.25f, 0.25f, 0.25f};
  auto byLines = Target(GfxFormat::A8R8G8B8, 1), byRuns = Target(GfxFormat::A8R8G8B8, 1);
  auto lineDevice = Device(byLines), runDevice = Device(byRuns);
  ASSERT_TRUE(lineDevice && runDevice);
  CoveragePaint paint;
  for (int k = 0; k < 4; ++k) paint.SetLevels(k, levels.diffuse[k], levels.drawn[k]);
  paint.SetOffsets(o.start, o.end, o.row);
  for (const StateCase& state : kStates) {
    SCOPED_TRACE(state.name);
    for (GfxDevice* d : {lineDevice.get(), runDevice.get()}) state.set(*d);
    DrawAsLines(*lineDevice, runs, 20, 10, levels, o);
    ASSERT_EQ(runDevice->DrawCoverage(runs.laid.shape, 20, 10, paint), D3D_OK);
    ASSERT_EQ(FirstDifference(*byRuns, *byLines), -1);
  }
}

TEST_F(CoverageDeviceTest, RefusesWhatItDoesNotCoverAndDrawsNothingThen) {
  std::mt19937 rng(3);
  const Runs runs(rng);
  const uint32_t colours[4] = {0xFF000000u, 0x80C08040u, 0x60FFFFFFu, 0xFF2060A0u};
  const Levels levels(colours, false);
  struct Case {
    const char* name;
    GfxFormat format;
    Offsets offsets;
    int penX;
    std::function<void(GfxDevice&, GfxDirectDraw&)> set;
  } cases[] = {
      {"a texture",
       GfxFormat::A8R8G8B8,
       {0.25f, 0.25f, 0.25f},
       10,
       [](GfxDevice& d, GfxDirectDraw& dd) {
         GfxSurfaceDesc desc;
         desc.flags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
         desc.caps = DDSCAPS_TEXTURE;
         desc.width = desc.height = 4;
         desc.pixelFormat = DescribeFormat(GfxFormat::A8R8G8B8);
         std::shared_ptr<GfxSurface> texture;
         ASSERT_EQ(dd.CreateSurface(desc, texture), DD_OK);
         d.SetTexture(0, texture);
       }},
      {"a factor of the target's colour",
       GfxFormat::A8R8G8B8,
       {0.25f, 0.25f, 0.25f},
       10,
       [](GfxDevice& d, GfxDirectDraw&) {
         d.SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
         d.SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_DESTCOLOR);
       }},
      {"a 16-bit target", GfxFormat::R5G6B5, {0.25f, 0.25f, 0.25f}, 10, [](GfxDevice&, GfxDirectDraw&) {}},
      {"offsets off the quarter pixels",
       GfxFormat::A8R8G8B8,
       {0.3f, 0.3f, 0.25f},
       10,
       [](GfxDevice&, GfxDirectDraw&) {}},
      {"line ends that round apart",
       GfxFormat::A8R8G8B8,
       {0.25f, 0.75f, 0.25f},
       10,
       [](GfxDevice&, GfxDirectDraw&) {}},
      {"a one-pixel line too short to draw",
       GfxFormat::A8R8G8B8,
       {0.25f, -0.5f, 0.25f},
       10,
       [](GfxDevice&, GfxDirectDraw&) {}},
      {"a pen out of range",
       GfxFormat::A8R8G8B8,
       {0.25f, 0.25f, 0.25f},
       kLevelLineRange,
       [](GfxDevice&, GfxDirectDraw&) {}},
  };
  CoveragePaint paint;
  for (int k = 0; k < 4; ++k) paint.SetLevels(k, levels.diffuse[k], levels.drawn[k]);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto target = Target(c.format, 2);
    auto device = Device(target);
    ASSERT_TRUE(device);
    c.set(*device, *dd);
    paint.SetOffsets(c.offsets.start, c.offsets.end, c.offsets.row);
    const std::vector<uint8_t> before = Bytes(*target);
    EXPECT_EQ(device->DrawCoverage(runs.laid.shape, c.penX, 10, paint), DDERR_UNSUPPORTED);
    EXPECT_EQ(Bytes(*target), before);
  }
  auto target = Target(GfxFormat::A8R8G8B8, 2);
  auto device = Device(target);
  ASSERT_TRUE(device);
  device->EndScene();
  paint.SetOffsets(0.25f, 0.25f, 0.25f);
  EXPECT_EQ(device->DrawCoverage(runs.laid.shape, 10, 10, paint), D3DERR_SCENE_NOT_IN_SCENE);
}
