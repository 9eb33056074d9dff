// The wide span loops for AVX2: eight pixels a step. This file alone is
// built with AVX2 enabled (platform/gfx/deps.cmake); see RasterSpansWide.h.
#include <cstdint>

#include "platform/gfx/RasterSpans.h"

#if defined(__AVX2__)
#include <immintrin.h>

#include "platform/gfx/RasterSpansWide.h"

namespace gfx::raster {
namespace {

struct Avx2 {
  using Reg = __m256i;
  static constexpr int kLanes = 8;

  static Reg Zero() { return _mm256_setzero_si256(); }
  static Reg Set16(int x) { return _mm256_set1_epi16(short(x)); }
  static Reg Set32(int x) { return _mm256_set1_epi32(x); }
  // The four 16-bit channels b, g, r, a repeated for every pixel.
  static Reg Repeat4x16(uint32_t b, uint32_t g, uint32_t r, uint32_t a) {
    return _mm256_set1_epi64x(int64_t((uint64_t(b & 0xFFFF)) | (uint64_t(g & 0xFFFF) << 16) |
                                      (uint64_t(r & 0xFFFF) << 32) | (uint64_t(a & 0xFFFF) << 48)));
  }
  // 0, step, 2 * step, ... in 32-bit lanes.
  static Reg Ramp(int step) {
    return _mm256_mullo_epi32(Set32(step), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
  }
  static Reg Load(const uint32_t* p) { return _mm256_loadu_si256(reinterpret_cast<const Reg*>(p)); }
  // The first m pixels at p, zeros after them; only those m are read.
  static Reg LoadPixels(const uint32_t* p, int m) {
    if (m == kLanes) return Load(p);
    alignas(32) uint32_t part[kLanes] = {};
    for (int i = 0; i < m; ++i) part[i] = p[i];
    return _mm256_load_si256(reinterpret_cast<const Reg*>(part));
  }
  // Writes the first m pixels only.
  static void StorePixels(uint32_t* p, Reg v, int m) {
    if (m == kLanes) {
      _mm256_storeu_si256(reinterpret_cast<Reg*>(p), v);
      return;
    }
    alignas(32) uint32_t part[kLanes];
    _mm256_store_si256(reinterpret_cast<Reg*>(part), v);
    for (int i = 0; i < m; ++i) p[i] = part[i];
  }

  static Reg Add16(Reg a, Reg b) { return _mm256_add_epi16(a, b); }
  static Reg Sub16(Reg a, Reg b) { return _mm256_sub_epi16(a, b); }
  static Reg Mullo16(Reg a, Reg b) { return _mm256_mullo_epi16(a, b); }
  static Reg MulhiU16(Reg a, Reg b) { return _mm256_mulhi_epu16(a, b); }
  static Reg Min16(Reg a, Reg b) { return _mm256_min_epi16(a, b); }
  static Reg CmpGt16(Reg a, Reg b) { return _mm256_cmpgt_epi16(a, b); }
  static Reg CmpEq16(Reg a, Reg b) { return _mm256_cmpeq_epi16(a, b); }
  template <int N>
  static Reg Slli16(Reg a) {
    return _mm256_slli_epi16(a, N);
  }
  template <int N>
  static Reg Srli16(Reg a) {
    return _mm256_srli_epi16(a, N);
  }
  static Reg Add32(Reg a, Reg b) { return _mm256_add_epi32(a, b); }
  static Reg Sub32(Reg a, Reg b) { return _mm256_sub_epi32(a, b); }
  static Reg Mullo32(Reg a, Reg b) { return _mm256_mullo_epi32(a, b); }
  static Reg Min32(Reg a, Reg b) { return _mm256_min_epi32(a, b); }
  static Reg Max32(Reg a, Reg b) { return _mm256_max_epi32(a, b); }
  template <int N>
  static Reg Slli32(Reg a) {
    return _mm256_slli_epi32(a, N);
  }
  template <int N>
  static Reg Srli32(Reg a) {
    return _mm256_srli_epi32(a, N);
  }
  template <int N>
  static Reg Srai32(Reg a) {
    return _mm256_srai_epi32(a, N);
  }
  static Reg And(Reg a, Reg b) { return _mm256_and_si256(a, b); }
  static Reg Or(Reg a, Reg b) { return _mm256_or_si256(a, b); }
  static Reg Xor(Reg a, Reg b) { return _mm256_xor_si256(a, b); }
  static Reg AndNot(Reg a, Reg b) { return _mm256_andnot_si256(a, b); }
  static Reg UnpackLo8(Reg a, Reg b) { return _mm256_unpacklo_epi8(a, b); }
  static Reg UnpackHi8(Reg a, Reg b) { return _mm256_unpackhi_epi8(a, b); }
  static Reg PackUs16(Reg a, Reg b) { return _mm256_packus_epi16(a, b); }
  static Reg PackS16(Reg a, Reg b) { return _mm256_packs_epi16(a, b); }
  // Each pixel's alpha channel into all four of its channels, in one byte shuffle.
  static Reg AlphaToAll(Reg a) {
    return _mm256_shuffle_epi8(a, _mm256_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15, 6, 7,
                                                   6, 7, 6, 7, 6, 7, 14, 15, 14, 15, 14, 15, 14, 15));
  }
  // The low 16 bits of each 32-bit lane (a pixel's weight) into the four
  // channels of its pixel, for the lo and the hi pixels of each 128-bit lane.
  static Reg WeightsLo(Reg w) {
    return _mm256_shuffle_epi8(w, _mm256_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5, 4, 5, 0, 1, 0, 1, 0, 1,
                                                   0, 1, 4, 5, 4, 5, 4, 5, 4, 5));
  }
  static Reg WeightsHi(Reg w) {
    return _mm256_shuffle_epi8(w, _mm256_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13, 8, 9, 8,
                                                   9, 8, 9, 8, 9, 12, 13, 12, 13, 12, 13, 12, 13));
  }
  // Byte 1 of each 32-bit lane (the 8-bit fraction of a 16.16 coordinate)
  // as a weight, in the same order.
  static Reg FractionsLo(Reg uv) {
    return _mm256_shuffle_epi8(uv, _mm256_setr_epi8(1, -128, 1, -128, 1, -128, 1, -128, 5, -128, 5, -128, 5, -128,
                                                    5, -128, 1, -128, 1, -128, 1, -128, 1, -128, 5, -128, 5, -128,
                                                    5, -128, 5, -128));
  }
  static Reg FractionsHi(Reg uv) {
    return _mm256_shuffle_epi8(uv, _mm256_setr_epi8(9, -128, 9, -128, 9, -128, 9, -128, 13, -128, 13, -128, 13,
                                                    -128, 13, -128, 9, -128, 9, -128, 9, -128, 9, -128, 13, -128,
                                                    13, -128, 13, -128, 13, -128));
  }
  // Within each 128-bit lane: the first halves of two 64-bit pairs, then the second halves.
  static Reg SplitPairs(Reg a) { return _mm256_shuffle_epi32(a, _MM_SHUFFLE(3, 1, 2, 0)); }
  static bool AllZero(Reg a) { return _mm256_testz_si256(a, a); }
  // b where keep has its bytes set, a elsewhere.
  static Reg Select(Reg keep, Reg a, Reg b) { return _mm256_blendv_epi8(a, b, keep); }
  // The 32-bit lanes before lane m from a, the others from b.
  static Reg FirstLanes(int m, Reg a, Reg b) {
    return _mm256_blendv_epi8(b, a, _mm256_cmpgt_epi32(Set32(m), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7)));
  }
  static Reg Permute32(Reg index, Reg a) { return _mm256_permutevar8x32_epi32(a, index); }
  static Reg Gather32(const uint32_t* base, Reg index) {
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(base), index, 4);
  }
  // The 64-bit pairs at base + index for the first or second half of the indices.
  static Reg Gather64(const uint32_t* base, Reg index, int half) {
    const __m128i part = half ? _mm256_extracti128_si256(index, 1) : _mm256_castsi256_si128(index);
    return _mm256_i32gather_epi64(reinterpret_cast<const long long*>(base), part, 4);
  }
  // Pixels in the lo then hi order.
  static Reg PairOrder() { return _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7); }
  static int First32(Reg a) { return _mm_cvtsi128_si32(_mm256_castsi256_si128(a)); }
  static int Last32(Reg a) { return _mm256_extract_epi32(a, 7); }
};

}  // namespace

const WideSpans* Avx2Spans() {
  return Spans<Avx2>();
}

}  // namespace gfx::raster

#else

const gfx::raster::WideSpans* gfx::raster::Avx2Spans() {
  return nullptr;
}

#endif
