// The coverage runs with AVX2: eight pixels a step. This file alone is built
// with AVX2 enabled (platform/gfx/deps.cmake); see CoverageRunsLoop.h.
#include <cstdint>

#include "platform/gfx/CoverageRunsLoop.h"

#if defined(__AVX2__)
#include "platform/gfx/CoverageStepAvx2.h"

namespace gfx::coverage {
namespace {

// Eight pixels a step by a CoverageBlend's entries: levels 0 to 7 and 8 to 15
// by a permute of each half of the table's first sixteen entries, level 16
// put in by a compare. Where the row has room, a last short step goes on over
// the padding (levels of 0 leave their pixels as they are); otherwise it is
// masked.
struct Avx2TableStep {
  __m256i addLo, addHi, add16, scaleLo, scaleHi, scale16;

  Avx2TableStep(const uint32_t* add, const uint32_t* scale)
      : addLo(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(add))),
        addHi(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(add + 8))),
        add16(_mm256_set1_epi32(int(add[16]))),
        scaleLo(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(scale))),
        scaleHi(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(scale + 8))),
        scale16(_mm256_set1_epi32(int(scale[16]))) {}

  static __m256i Fetch(__m256i l, __m256i upper, __m256i full, __m256i lo, __m256i hi, __m256i top) {
    const __m256i v =
        _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(lo, l), _mm256_permutevar8x32_epi32(hi, l), upper);
    return _mm256_blendv_epi8(v, top, full);
  }

  // (d x k + 128) x 257 >> 16, which is d x k / 255 rounded.
  static __m256i Scale(__m256i d, __m256i k) {
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(d, k), _mm256_set1_epi16(128));
    return _mm256_mulhi_epu16(t, _mm256_set1_epi16(257));
  }

  // `mask` has all bits set in the 32-bit lanes of the pixels to draw, or is
  // null for all eight.
  void Eight(uint32_t* dst, const uint8_t* levels, const __m256i* mask) const {
    const __m256i l = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(levels)));
    const __m256i upper = _mm256_cmpgt_epi32(l, _mm256_set1_epi32(7));
    const __m256i full = _mm256_cmpeq_epi32(l, _mm256_set1_epi32(16));
    const __m256i a = Fetch(l, upper, full, addLo, addHi, add16);
    const __m256i k = Fetch(l, upper, full, scaleLo, scaleHi, scale16);
    auto* p = reinterpret_cast<__m256i*>(dst);
    const __m256i d =
        mask ? _mm256_maskload_epi32(reinterpret_cast<const int*>(dst), *mask) : _mm256_loadu_si256(p);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i lo = Scale(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(k, zero));
    const __m256i hi = Scale(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(k, zero));
    // The sum with `add` saturates at 255.
    const __m256i out = _mm256_adds_epu8(_mm256_packus_epi16(lo, hi), a);
    if (mask)
      _mm256_maskstore_epi32(reinterpret_cast<int*>(dst), *mask, out);
    else
      _mm256_storeu_si256(p, out);
  }

  void Run(uint32_t* dst, const uint8_t* levels, int n, int room) const {
    int i = 0;
    for (const int whole = (n + 7) & ~7, steps = whole <= room ? whole : n & ~7; i < steps; i += 8)
      Eight(dst + i, levels + i, nullptr);
    if (i < n) {
      const __m256i mask =
          _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
      Eight(dst + i, levels + i, &mask);
    }
  }

  void Fixed(uint32_t* dst, const uint8_t* levels, int widest) const {
    Eight(dst, levels, nullptr);
    if (widest > 8) Eight(dst + 8, levels + 8, nullptr);
  }
};

}  // namespace

DrawRunsFn Avx2Runs() {
  return &DrawRunsWith<Avx2Step>;
}

BlendRunsFn Avx2BlendRuns() {
  return &BlendRunsWith<Avx2TableStep>;
}

}  // namespace gfx::coverage

#else

namespace gfx::coverage {
DrawRunsFn Avx2Runs() {
  return nullptr;
}
BlendRunsFn Avx2BlendRuns() {
  return nullptr;
}
}  // namespace gfx::coverage

#endif
