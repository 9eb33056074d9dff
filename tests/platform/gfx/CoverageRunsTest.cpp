// Coverage runs drawn into pixels: every vector unit against the blend and
// copy rules worked out pixel by pixel here, inside the target and clipped at
// each of its edges.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "HandRuns.h"
#include "platform/gfx/CoverageRuns.h"
#include "platform/gfx/Rasteriser.h"

using namespace gfx;

namespace {

// Level L of a colour with alpha A at full coverage has alpha L x A / 16;
// blending makes each colour channel (source x a + destination x (255 - a)) /
// 255 and keeps the destination's alpha, copying stores the colour with a.
uint32_t Expected(uint32_t dst, uint32_t colour, int level, bool copy) {
  if (level == 0) return dst;
  const uint32_t a = uint32_t(level) * (colour >> 24) / 16;
  if (copy) return (colour & 0xFFFFFFu) | a << 24;
  uint32_t out = dst & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t s = (colour >> shift) & 255, d = (dst >> shift) & 255;
    out |= (s * a + d * (255 - a)) / 255 << shift;
  }
  return out;
}

class CoverageRunsTest : public ::testing::Test {
 protected:
  void TearDown() override { SetRasterSimd(saved); }
  const RasterSimd saved = GetRasterSimd();
};

}  // namespace

TEST_F(CoverageRunsTest, EveryUnitBlendsAndCopiesByTheRulesAndClipsAtEachEdge) {
  std::mt19937 rng(7);
  constexpr int kW = 96, kH = 64;
  std::vector<uint32_t> background(kW * kH);
  for (uint32_t& p : background) p = rng();
  const uint32_t colours[4] = {0xFF000000u, 0x80C08040u, 0x00FFFFFFu, 0xFF2060A0u};
  struct Pen {
    const char* name;
    int x, y;
  } pens[] = {{"inside", 20, 10}, {"left", -6, 10}, {"right", 70, 10}, {"top", 20, -15}, {"bottom", 20, 40}};
  int units = 0;
  // Runs of every length up to 8, 16 and 40 (every run one step of a unit,
  // at most the padding, and runs longer than every step), in four colours,
  // two of them on the same row.
  for (int longest : {8, 16, 40}) {
    std::vector<HandRun> runs;
    for (int n = 1; n <= longest; ++n) {
      HandRun r{n - 1, (n * 7) % 11 - 3, {}, n % 4};
      for (int k = 0; k < n; ++k) r.levels.push_back(uint8_t(rng() % 17));
      runs.push_back(r);
    }
    runs.push_back({5, 30, {16, 16, 16, 0, 8}, 1});
    const LaidRuns laid = LayOut(runs);
    for (RasterSimd unit : {RasterSimd::Sse2, RasterSimd::Avx2, RasterSimd::Avx512}) {
      if (!SetRasterSimd(unit)) continue;
      units += longest == 8;
      const CoverageDrawer draw = CoverageDrawerInUse();
      for (bool copy : {false, true})
        for (const Pen& pen : pens) {
          SCOPED_TRACE(testing::Message() << "runs up to " << longest << ", unit " << int(unit)
                                          << (copy ? " copy " : " blend ") << pen.name);
          std::vector<uint32_t> expected = background;
          // A pitch wider than the width: nothing may be drawn past a row's end.
          std::vector<uint32_t> wide(size_t(kW + 8) * kH, 0x12345678u);
          for (int y = 0; y < kH; ++y)
            std::memcpy(&wide[size_t(y) * (kW + 8)], &background[size_t(y) * kW], kW * 4);
          draw(CoverageTarget{wide.data(), kW, kH, kW + 8, copy}, laid.shape, pen.x, pen.y, colours);
          for (const HandRun& r : runs)
            for (size_t k = 0; k < r.levels.size(); ++k) {
              const int x = pen.x + r.x + int(k), y = pen.y + r.y;
              if (x < 0 || x >= kW || y < 0 || y >= kH) continue;
              uint32_t& p = expected[size_t(y) * kW + size_t(x)];
              if (copy || colours[r.colour] >> 24 != 0) p = Expected(p, colours[r.colour], r.levels[k], copy);
            }
          for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW + 8; ++x) {
              const uint32_t got = wide[size_t(y) * (kW + 8) + size_t(x)];
              const uint32_t want = x < kW ? expected[size_t(y) * kW + size_t(x)] : 0x12345678u;
              ASSERT_EQ(got, want) << x << "," << y;
            }
        }
    }
  }
  EXPECT_GE(units, 1);
}
