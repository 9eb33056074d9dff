// The wide span loops for AVX-512 (F and BW): sixteen pixels a step. This
// file alone is built with AVX-512 enabled (platform/gfx/deps.cmake); see
// RasterSpansWide.h.
#include <cstdint>

#include "platform/gfx/RasterSpans.h"

#if defined(__AVX512F__) && defined(__AVX512BW__)
#if defined(__GNUC__) && !defined(__clang__)
// GCC 12 takes the deliberately undefined registers inside its own AVX-512
// shift, minimum and maximum intrinsics for uninitialised variables.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <immintrin.h>

#include "platform/gfx/RasterSpansWide.h"

namespace gfx::raster {
namespace {

struct Avx512 {
  using Reg = __m512i;
  static constexpr int kLanes = 16;

  static Reg Zero() { return _mm512_setzero_si512(); }
  static Reg Set16(int x) { return _mm512_set1_epi16(short(x)); }
  static Reg Set32(int x) { return _mm512_set1_epi32(x); }
  // The four 16-bit channels b, g, r, a repeated for every pixel.
  static Reg Repeat4x16(uint32_t b, uint32_t g, uint32_t r, uint32_t a) {
    return _mm512_set1_epi64(int64_t((uint64_t(b & 0xFFFF)) | (uint64_t(g & 0xFFFF) << 16) |
                                     (uint64_t(r & 0xFFFF) << 32) | (uint64_t(a & 0xFFFF) << 48)));
  }
  // 0, step, 2 * step, ... in 32-bit lanes.
  static Reg Ramp(int step) {
    return _mm512_mullo_epi32(Set32(step),
                              _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
  }
  static Reg Load(const uint32_t* p) { return _mm512_loadu_si512(p); }
  static __mmask16 First(int m) { return __mmask16((1u << m) - 1); }
  // The first m pixels at p, zeros after them; only those m are read.
  static Reg LoadPixels(const uint32_t* p, int m) { return _mm512_maskz_loadu_epi32(First(m), p); }
  // Writes the first m pixels only.
  static void StorePixels(uint32_t* p, Reg v, int m) { _mm512_mask_storeu_epi32(p, First(m), v); }

  static Reg Add16(Reg a, Reg b) { return _mm512_add_epi16(a, b); }
  static Reg Sub16(Reg a, Reg b) { return _mm512_sub_epi16(a, b); }
  static Reg Mullo16(Reg a, Reg b) { return _mm512_mullo_epi16(a, b); }
  static Reg MulhiU16(Reg a, Reg b) { return _mm512_mulhi_epu16(a, b); }
  static Reg Min16(Reg a, Reg b) { return _mm512_min_epi16(a, b); }
  static Reg CmpGt16(Reg a, Reg b) { return _mm512_movm_epi16(_mm512_cmpgt_epi16_mask(a, b)); }
  static Reg CmpEq16(Reg a, Reg b) { return _mm512_movm_epi16(_mm512_cmpeq_epi16_mask(a, b)); }
  template <int N>
  static Reg Slli16(Reg a) {
    return _mm512_slli_epi16(a, N);
  }
  template <int N>
  static Reg Srli16(Reg a) {
    return _mm512_srli_epi16(a, N);
  }
  static Reg Add32(Reg a, Reg b) { return _mm512_add_epi32(a, b); }
  static Reg Sub32(Reg a, Reg b) { return _mm512_sub_epi32(a, b); }
  static Reg Mullo32(Reg a, Reg b) { return _mm512_mullo_epi32(a, b); }
  static Reg Min32(Reg a, Reg b) { return _mm512_min_epi32(a, b); }
  static Reg Max32(Reg a, Reg b) { return _mm512_max_epi32(a, b); }
  template <int N>
  static Reg Slli32(Reg a) {
    return _mm512_slli_epi32(a, N);
  }
  template <int N>
  static Reg Srli32(Reg a) {
    return _mm512_srli_epi32(a, N);
  }
  template <int N>
  static Reg Srai32(Reg a) {
    return _mm512_srai_epi32(a, N);
  }
  static Reg And(Reg a, Reg b) { return _mm512_and_si512(a, b); }
  static Reg Or(Reg a, Reg b) { return _mm512_or_si512(a, b); }
  static Reg Xor(Reg a, Reg b) { return _mm512_xor_si512(a, b); }
  static Reg AndNot(Reg a, Reg b) { return _mm512_andnot_si512(a, b); }
  static Reg UnpackLo8(Reg a, Reg b) { return _mm512_unpacklo_epi8(a, b); }
  static Reg UnpackHi8(Reg a, Reg b) { return _mm512_unpackhi_epi8(a, b); }
  static Reg PackUs16(Reg a, Reg b) { return _mm512_packus_epi16(a, b); }
  static Reg PackS16(Reg a, Reg b) { return _mm512_packs_epi16(a, b); }
  // Each pixel's alpha channel into all four of its channels, in one byte shuffle.
  static Reg AlphaToAll(Reg a) {
    return _mm512_shuffle_epi8(a, _mm512_broadcast_i32x4(_mm_setr_epi8(6, 7, 6, 7, 6, 7, 6, 7, 14, 15, 14, 15,
                                                                        14, 15, 14, 15)));
  }
  // The low 16 bits of each 32-bit lane (a pixel's weight) into the four
  // channels of its pixel, for the lo and the hi pixels of each 128-bit lane.
  static Reg WeightsLo(Reg w) {
    return _mm512_shuffle_epi8(w, _mm512_broadcast_i32x4(_mm_setr_epi8(0, 1, 0, 1, 0, 1, 0, 1, 4, 5, 4, 5, 4, 5,
                                                                        4, 5)));
  }
  static Reg WeightsHi(Reg w) {
    return _mm512_shuffle_epi8(w, _mm512_broadcast_i32x4(_mm_setr_epi8(8, 9, 8, 9, 8, 9, 8, 9, 12, 13, 12, 13,
                                                                        12, 13, 12, 13)));
  }
  // Byte 1 of each 32-bit lane (the 8-bit fraction of a 16.16 coordinate)
  // as a weight, in the same order.
  static Reg FractionsLo(Reg uv) {
    return _mm512_shuffle_epi8(uv, _mm512_broadcast_i32x4(_mm_setr_epi8(1, -128, 1, -128, 1, -128, 1, -128, 5,
                                                                         -128, 5, -128, 5, -128, 5, -128)));
  }
  static Reg FractionsHi(Reg uv) {
    return _mm512_shuffle_epi8(uv, _mm512_broadcast_i32x4(_mm_setr_epi8(9, -128, 9, -128, 9, -128, 9, -128, 13,
                                                                         -128, 13, -128, 13, -128, 13, -128)));
  }
  // Within each 128-bit lane: the first halves of two 64-bit pairs, then the second halves.
  static Reg SplitPairs(Reg a) { return _mm512_shuffle_epi32(a, _MM_PERM_ENUM(_MM_SHUFFLE(3, 1, 2, 0))); }
  static bool AllZero(Reg a) { return _mm512_test_epi64_mask(a, a) == 0; }
  // b where keep has its bytes set, a elsewhere.
  static Reg Select(Reg keep, Reg a, Reg b) {
    return _mm512_mask_blend_epi8(_mm512_movepi8_mask(keep), a, b);
  }
  // The 32-bit lanes before lane m from a, the others from b.
  static Reg FirstLanes(int m, Reg a, Reg b) { return _mm512_mask_blend_epi32(First(m), b, a); }
  static Reg Permute32(Reg index, Reg a) { return _mm512_permutexvar_epi32(index, a); }
  static Reg Gather32(const uint32_t* base, Reg index) { return _mm512_i32gather_epi32(index, base, 4); }
  // The 64-bit pairs at base + index for the first or second half of the indices.
  static Reg Gather64(const uint32_t* base, Reg index, int half) {
    const __m256i part = half ? _mm512_extracti64x4_epi64(index, 1) : _mm512_castsi512_si256(index);
    return _mm512_i32gather_epi64(part, base, 4);
  }
  // Pixels in the lo then hi order.
  static Reg PairOrder() { return _mm512_setr_epi32(0, 1, 4, 5, 8, 9, 12, 13, 2, 3, 6, 7, 10, 11, 14, 15); }
  static int First32(Reg a) { return _mm_cvtsi128_si32(_mm512_castsi512_si128(a)); }
  static int Last32(Reg a) { return _mm_extract_epi32(_mm512_extracti32x4_epi32(a, 3), 3); }
};

}  // namespace

const WideSpans* Avx512Spans() {
  return Spans<Avx512>();
}

}  // namespace gfx::raster

#else

const gfx::raster::WideSpans* gfx::raster::Avx512Spans() {
  return nullptr;
}

#endif
