// The wide span loops, written once over the traits of a vector unit `V`
// (RasterSpansAvx2.cpp, RasterSpansAvx512.cpp): pixels travel in 16-bit
// channels with the arithmetic of the SSE2 pair loops, so every unit draws
// the same pixels.
//
// Only those two files include this header, each built for its unit. So that
// no code built for a wide unit can stand in for code the rest of the program
// calls, everything here has internal linkage and calls nothing from the
// standard library.
//
// A unit's traits give: Reg, kLanes (pixels a step) and these operations on
// registers of 16-bit (…16) and 32-bit (…32) lanes, or of whole pixels:
// Zero, Set16, Set32, Repeat4x16, Ramp, Load, LoadPixels, StorePixels, Add16,
// Sub16, Mullo16, MulhiU16, Min16, CmpGt16, CmpEq16, Slli16, Srli16, Add32,
// Sub32, Mullo32, Min32, Max32, Slli32, Srli32, Srai32, And, Or, Xor, AndNot,
// UnpackLo8, UnpackHi8, PackUs16, PackS16,
// AlphaToAll, WeightsLo, WeightsHi, FractionsLo, FractionsHi, SplitPairs, AllZero, Select, FirstLanes, Permute32,
// Gather32, Gather64, PairOrder, First32, Last32.
#pragma once

#include <cstdint>
#include <type_traits>

#include "platform/gfx/RasterSpans.h"

namespace gfx::raster {
namespace {

inline int Smaller(int a, int b) {
  return a < b ? a : b;
}

inline int Larger(int a, int b) {
  return a < b ? b : a;
}

// The pixels of one step as two registers of 16-bit channels in the order
// the byte unpacks give: within each 128-bit lane, `lo` holds its first two
// pixels and `hi` its last two.
template <class V>
struct Pixels {
  typename V::Reg lo, hi;
};

template <class V>
inline Pixels<V> Widen(typename V::Reg p) {
  return {V::UnpackLo8(p, V::Zero()), V::UnpackHi8(p, V::Zero())};
}

// x / 255 rounded, for t = x + 128: (t + (t >> 8)) >> 8, which equals
// t * 257 >> 16 for every 16-bit t.
template <class V>
inline typename V::Reg Div255(typename V::Reg t) {
  return V::MulhiU16(t, V::Set16(257));
}

// a + (b - a) * w / 256 per 16-bit lane, w in 0..256, in wrapping arithmetic.
template <class V>
inline typename V::Reg Lerp(typename V::Reg a, typename V::Reg b, typename V::Reg w) {
  return V::template Srli16<8>(V::Add16(V::template Slli16<8>(a), V::Mullo16(V::Sub16(b, a), w)));
}

template <class V>
inline Pixels<V> Lerp(const Pixels<V>& a, const Pixels<V>& b, const Pixels<V>& w) {
  return {Lerp<V>(a.lo, b.lo, w.lo), Lerp<V>(a.hi, b.hi, w.hi)};
}

// Per-pixel weights (0..256, one 32-bit lane each, natural order) spread
// over the four channels of each pixel in the lo/hi order.
template <class V>
inline Pixels<V> Weights(typename V::Reg w) {
  return {V::WeightsLo(w), V::WeightsHi(w)};
}

// The weights of 16.16 coordinates, (uv >> 8) & 255, spread in the same way.
template <class V>
inline Pixels<V> FractionWeights(typename V::Reg uv) {
  return {V::FractionsLo(uv), V::FractionsHi(uv)};
}

// The alpha test on 16-bit alpha lanes: all ones where a pixel passes.
template <class V>
inline typename V::Reg Passes(uint32_t func, typename V::Reg a, typename V::Reg ref) {
  const typename V::Reg ones = V::Set16(-1);
  const typename V::Reg gt = V::CmpGt16(a, ref), eq = V::CmpEq16(a, ref);
  switch (func) {
    case D3DCMP_NEVER:
      return V::Zero();
    case D3DCMP_LESS:
      return V::Xor(V::Or(gt, eq), ones);
    case D3DCMP_EQUAL:
      return eq;
    case D3DCMP_LESSEQUAL:
      return V::Xor(gt, ones);
    case D3DCMP_GREATER:
      return gt;
    case D3DCMP_NOTEQUAL:
      return V::Xor(eq, ones);
    case D3DCMP_GREATEREQUAL:
      return V::Or(gt, eq);
    default:
      return ones;
  }
}

// The end of the pipeline: colour and alpha operations, alpha test,
// blending and the store, as PairTail does for two pixels.
template <class V>
struct Tail {
  typename V::Reg mul, factor, alphaLanes, ref;
  bool factorAlpha, test;
  uint32_t func;
};

template <class V>
inline Tail<V> MakeTail(const SpanEnd& e) {
  const FastSpan& f = *e.fast;
  const uint32_t c = e.colour;
  const bool tint = f.modulateColor;
  Tail<V> t;
  t.mul = V::Repeat4x16(tint ? c & 255 : 255, tint ? (c >> 8) & 255 : 255, tint ? (c >> 16) & 255 : 255,
                        f.alpha == FastAlpha::Modulate ? c >> 24 : 255);
  t.factor = V::Repeat4x16(0, 0, 0, e.state->textureFactor >> 24);
  t.alphaLanes = V::Repeat4x16(0, 0, 0, 0xFFFF);
  t.ref = V::Set16(int(e.state->alphaRef & 255));
  t.factorAlpha = f.alpha == FastAlpha::Factor;
  t.test = f.alphaTest;
  t.func = e.state->alphaFunc;
  return t;
}

// Stores the first m (1 .. kLanes) pixels of a step.
template <class V, FastBlend B, bool Multiply, bool Plain>
inline void Store(const Tail<V>& t, Pixels<V> s, uint32_t* dst, int m) {
  using Reg = typename V::Reg;
  const Reg c128 = V::Set16(128), c255 = V::Set16(255);
  if (Multiply) {
    s.lo = Div255<V>(V::Add16(V::Mullo16(s.lo, t.mul), c128));
    s.hi = Div255<V>(V::Add16(V::Mullo16(s.hi, t.mul), c128));
  }
  if (!Plain && t.factorAlpha) {
    s.lo = V::Or(V::AndNot(t.alphaLanes, s.lo), t.factor);
    s.hi = V::Or(V::AndNot(t.alphaLanes, s.hi), t.factor);
  }
  const Pixels<V> a = {V::AlphaToAll(s.lo), V::AlphaToAll(s.hi)};
  Reg keep = V::Set16(-1);
  if (!Plain && t.test) {
    keep = V::PackS16(Passes<V>(t.func, a.lo, t.ref), Passes<V>(t.func, a.hi, t.ref));
    if (V::AllZero(keep)) return;
  }
  Reg result, target = V::Zero();
  if (B == FastBlend::Off) {
    result = V::PackUs16(s.lo, s.hi);
    if (!Plain && t.test) target = V::LoadPixels(dst, m);
  } else {
    // The blend leaves the target as it is under transparent texels and
    // gives opaque ones exactly, so every step goes through it: branching
    // on them mispredicts along sprite edges.
    target = V::LoadPixels(dst, m);
    const Pixels<V> d = Widen<V>(target);
    Pixels<V> r;
    if (B == FastBlend::Alpha) {
      r.lo =
          Div255<V>(V::Add16(V::Add16(V::Mullo16(s.lo, a.lo), V::Mullo16(d.lo, V::Sub16(c255, a.lo))), c128));
      r.hi =
          Div255<V>(V::Add16(V::Add16(V::Mullo16(s.hi, a.hi), V::Mullo16(d.hi, V::Sub16(c255, a.hi))), c128));
    } else {
      r.lo = V::Min16(V::Add16(d.lo, Div255<V>(V::Add16(V::Mullo16(s.lo, a.lo), c128))), c255);
      r.hi = V::Min16(V::Add16(d.hi, Div255<V>(V::Add16(V::Mullo16(s.hi, a.hi), c128))), c255);
    }
    result = V::PackUs16(r.lo, r.hi);
  }
  if (!Plain && t.test) result = V::Select(keep, target, result);
  V::StorePixels(dst, result, m);
}

// Calls body(blend, multiply, plain) with all three as compile-time
// constants; plain: no alpha test and alpha not from the texture factor.
template <class Body>
int WithStore(const SpanEnd& e, Body&& body) {
  const FastSpan& f = *e.fast;
  const bool multiply = f.modulateColor || f.alpha == FastAlpha::Modulate;
  const bool plain = !f.alphaTest && f.alpha != FastAlpha::Factor;
  auto withMultiply = [&](auto b, auto m) {
    return plain ? body(b, m, std::true_type{}) : body(b, m, std::false_type{});
  };
  auto withBlend = [&](auto b) {
    return multiply ? withMultiply(b, std::true_type{}) : withMultiply(b, std::false_type{});
  };
  switch (f.blend) {
    case FastBlend::Off:
      return withBlend(std::integral_constant<FastBlend, FastBlend::Off>{});
    case FastBlend::Alpha:
      return withBlend(std::integral_constant<FastBlend, FastBlend::Alpha>{});
    default:
      return withBlend(std::integral_constant<FastBlend, FastBlend::Additive>{});
  }
}

// Where a step finds the lowest texel index it uses: in its first lane, in
// its last (descending), given as a value >= 0, or nowhere (it gathers).
constexpr int kFromFirstLane = -1, kFromLastLane = -2, kGathered = -3;

// The texels of a step of pixels at uv (16.16 per lane) in a row cache, their
// indices clamped to lo .. hi. Where the indices in use lie within kLanes of
// the lowest, two loads from there and two permutes pick each pixel's pair;
// otherwise the texels are gathered.
template <class V>
inline Pixels<V> RowTexels(const uint32_t* cache, bool bilinear, int lowest, typename V::Reg uv,
                           typename V::Reg lo, typename V::Reg hi) {
  using Reg = typename V::Reg;
  const Reg k = V::Min32(V::Max32(V::template Srai32<16>(uv), lo), hi);
  Reg left, right = V::Zero();
  if (lowest != kGathered) {
    const int first = lowest >= 0 ? lowest : lowest == kFromLastLane ? V::Last32(k) : V::First32(k);
    const Reg offset = V::Sub32(k, V::Set32(first));
    left = V::Permute32(offset, V::Load(cache + first));
    if (bilinear) right = V::Permute32(offset, V::Load(cache + first + 1));
  } else {
    left = V::Gather32(cache, k);
    if (bilinear) right = V::Gather32(cache + 1, k);
  }
  const Pixels<V> texels = Widen<V>(left);
  if (!bilinear) return texels;
  return Lerp<V>(texels, Widen<V>(right), FractionWeights<V>(uv));
}

inline bool Near(const RowStretch& s) {
  return s.du >= -0x10000 && s.du <= 0x10000;
}

// The clamped texel index of pixel j of a stretch.
inline int IndexAt(const RowStretch& s, int j) {
  const int k = int32_t(uint32_t(s.u) + uint32_t(s.du) * uint32_t(j)) >> 16;
  return k < s.lo ? s.lo : (k > s.hi ? s.hi : k);
}

// Pixels [from, to) of a stretch, stored from dst on.
template <class V, FastBlend B, bool Multiply, bool Plain>
void StretchSteps(const Tail<V>& t, bool bilinear, const uint32_t* cache, const RowStretch& s, int from,
                  int to, uint32_t* dst) {
  using Reg = typename V::Reg;
  constexpr int kLanes = V::kLanes;
  const int n = to - from;
  const int32_t u = int32_t(uint32_t(s.u) + uint32_t(s.du) * uint32_t(from));
  // One texel per pixel, consecutive and inside the window: plain loads.
  if (!bilinear && s.du == 0x10000 && (u >> 16) >= s.lo && (u >> 16) + n <= s.hi) {
    const uint32_t* src = cache + (u >> 16);
    for (int i = 0; i < n; i += kLanes)
      Store<V, B, Multiply, Plain>(t, Widen<V>(V::Load(src + i)), dst + i, Smaller(kLanes, n - i));
    return;
  }
  const Reg lo = V::Set32(s.lo), hi = V::Set32(s.hi), step = V::Set32(kLanes * s.du);
  // Pixels moving at most a texel each: a step covers at most kLanes + 1
  // neighbouring texels.
  const int lowest = !Near(s) ? kGathered : s.du < 0 ? kFromLastLane : kFromFirstLane;
  Reg uv = V::Add32(V::Set32(u), V::Ramp(s.du));
  for (int i = 0; i < n; i += kLanes, uv = V::Add32(uv, step))
    Store<V, B, Multiply, Plain>(t, RowTexels<V>(cache, bilinear, lowest, uv, lo, hi), dst + i,
                          Smaller(kLanes, n - i));
}

// One stretch, or two that follow one another: the whole steps of the
// first, one step across the seam with each lane stepping in its own
// stretch, and the rest of the second.
template <class V, FastBlend B, bool Multiply, bool Plain>
int RowLoop(const SpanEnd& e, bool bilinear, const uint32_t* cache, const RowStretch* st, int count,
            uint32_t* dst) {
  using Reg = typename V::Reg;
  constexpr int kLanes = V::kLanes;
  const Tail<V> t = MakeTail<V>(e);
  const RowStretch& a = st[0];
  if (count == 1) {
    StretchSteps<V, B, Multiply, Plain>(t, bilinear, cache, a, 0, a.n, dst);
    return a.n;
  }
  const RowStretch& b = st[1];
  const int whole = a.n - a.n % kLanes;
  StretchSteps<V, B, Multiply, Plain>(t, bilinear, cache, a, 0, whole, dst);
  int bFrom = 0;
  if (whole < a.n) {
    const int rest = a.n - whole;
    bFrom = Smaller(b.n, kLanes - rest);
    const Reg ua =
        V::Add32(V::Set32(int32_t(uint32_t(a.u) + uint32_t(a.du) * uint32_t(whole))), V::Ramp(a.du));
    const Reg ub =
        V::Add32(V::Set32(int32_t(uint32_t(b.u) - uint32_t(b.du) * uint32_t(rest))), V::Ramp(b.du));
    const Reg lo = V::FirstLanes(rest, V::Set32(a.lo), V::Set32(b.lo));
    const Reg hi = V::FirstLanes(rest, V::Set32(a.hi), V::Set32(b.hi));
    // Indices only rise or only fall along each stretch, so the ends of the
    // lanes in use bound them.
    int lowest = kGathered;
    if (Near(a) && Near(b)) {
      const int a0 = IndexAt(a, whole), a1 = IndexAt(a, a.n - 1);
      int low = Smaller(a0, a1), high = Larger(a0, a1);
      if (bFrom > 0) {
        const int b0 = IndexAt(b, 0), b1 = IndexAt(b, bFrom - 1);
        low = Smaller(low, Smaller(b0, b1));
        high = Larger(high, Larger(b0, b1));
      }
      if (high - low < kLanes) lowest = low;
    }
    Store<V, B, Multiply, Plain>(t, RowTexels<V>(cache, bilinear, lowest, V::FirstLanes(rest, ua, ub), lo, hi),
                          dst + whole, rest + bFrom);
  }
  StretchSteps<V, B, Multiply, Plain>(t, bilinear, cache, b, bFrom, b.n, dst + a.n + bFrom);
  return a.n + b.n;
}

// Gathered 64-bit pairs (a texel and its right neighbour) into the lo or hi
// channel order: the left texels and the right ones.
template <class V>
inline void Split(typename V::Reg pairs, typename V::Reg& left, typename V::Reg& right) {
  const typename V::Reg s = V::SplitPairs(pairs);
  left = V::UnpackLo8(s, V::Zero());
  right = V::UnpackHi8(s, V::Zero());
}

template <class V, FastBlend B, bool Multiply, bool Plain>
int ClampedLoop(const SpanEnd& e, const uint32_t* tex, int stride, int lastX, int lastY, int32_t u, int32_t v,
                int32_t du, int32_t dv, uint32_t* dst, int n) {
  using Reg = typename V::Reg;
  constexpr int kLanes = V::kLanes;
  const Tail<V> t = MakeTail<V>(e);
  const Reg zero = V::Zero();
  const Reg maxU = V::Set32(lastX * 256), maxV = V::Set32(lastY * 256);
  const Reg lastU = V::Set32(lastX - 1), lastV = V::Set32(lastY - 1), rowStride = V::Set32(stride);
  const Reg stepU = V::Set32(kLanes * du), stepV = V::Set32(kLanes * dv);
  Reg uq = V::Add32(V::Set32(u), V::Ramp(du)), vq = V::Add32(V::Set32(v), V::Ramp(dv));
  // A last odd pixel is left to the caller, which steps it differently.
  n &= ~1;
  for (int i = 0; i < n; i += kLanes, uq = V::Add32(uq, stepU), vq = V::Add32(vq, stepV)) {
    // The filter position is clamped into the texture; at the last column
    // or row the pair starts one texel earlier with the full weight on its
    // second texel.
    const Reg fu = V::Min32(V::Max32(V::template Srai32<8>(uq), zero), maxU);
    const Reg fv = V::Min32(V::Max32(V::template Srai32<8>(vq), zero), maxV);
    const Reg xa = V::Min32(V::template Srli32<8>(fu), lastU);
    const Reg ya = V::Min32(V::template Srli32<8>(fv), lastV);
    // Gathered in the lo/hi pixel order.
    const Reg index = V::Permute32(V::PairOrder(), V::Add32(V::Mullo32(ya, rowStride), xa));
    Pixels<V> top0, top1, bottom0, bottom1;
    Split<V>(V::Gather64(tex, index, 0), top0.lo, top1.lo);
    Split<V>(V::Gather64(tex, index, 1), top0.hi, top1.hi);
    Split<V>(V::Gather64(tex + stride, index, 0), bottom0.lo, bottom1.lo);
    Split<V>(V::Gather64(tex + stride, index, 1), bottom0.hi, bottom1.hi);
    const Pixels<V> wx = Weights<V>(V::Sub32(fu, V::template Slli32<8>(xa)));
    const Pixels<V> wy = Weights<V>(V::Sub32(fv, V::template Slli32<8>(ya)));
    Store<V, B, Multiply, Plain>(t, Lerp<V>(Lerp<V>(top0, top1, wx), Lerp<V>(bottom0, bottom1, wx), wy), dst + i,
                          Smaller(kLanes, n - i));
  }
  return n;
}

template <class V>
int RowSpan(const SpanEnd& end, bool bilinear, const uint32_t* cache, const RowStretch* stretches, int count,
            uint32_t* dst) {
  if (count < 1 || count > 2) return 0;
  for (int k = 0; k < count; ++k)
    if (stretches[k].hi < stretches[k].lo || stretches[k].n < 1) return 0;
  return WithStore(end, [&](auto blend, auto multiply, auto plain) {
    return RowLoop<V, decltype(blend)::value, decltype(multiply)::value, decltype(plain)::value>(end, bilinear, cache, stretches,
                                                                         count, dst);
  });
}

template <class V>
int ClampedSpan(const SpanEnd& end, const uint32_t* tex, int stride, int lastX, int lastY, int32_t u,
                int32_t v, int32_t du, int32_t dv, uint32_t* dst, int n) {
  if (lastX < 1 || lastY < 1) return 0;
  return WithStore(end, [&](auto blend, auto multiply, auto plain) {
    return ClampedLoop<V, decltype(blend)::value, decltype(multiply)::value, decltype(plain)::value>(end, tex, stride, lastX, lastY,
                                                                             u, v, du, dv, dst, n);
  });
}

template <class V>
int FilterRow(const uint32_t* r0, const uint32_t* r1, uint32_t wy, int from, int to, uint32_t* out) {
  const typename V::Reg weight = V::Set16(int(wy));
  int k = from;
  for (; k + V::kLanes <= to; k += V::kLanes) {
    const Pixels<V> a = Widen<V>(V::Load(r0 + k)), b = Widen<V>(V::Load(r1 + k));
    V::StorePixels(out + k, V::PackUs16(Lerp<V>(a.lo, b.lo, weight), Lerp<V>(a.hi, b.hi, weight)), V::kLanes);
  }
  return k;
}

template <class V>
const WideSpans* Spans() {
  static constexpr WideSpans kSpans = {&RowSpan<V>, &ClampedSpan<V>, &FilterRow<V>};
  return &kSpans;
}

}  // namespace
}  // namespace gfx::raster
