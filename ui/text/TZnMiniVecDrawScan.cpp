// The scan converter proper: a glyph program becomes edges in quarter pixels,
// and the edges are filled into coverage runs in mRecording. Plain glyphs (one
// layer in one colour, no strokes) toggle a bit per crossing and sample; the
// others keep their edges sorted along each quarter row and walk the layers
// into coverage cells.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/gfx/CoverageRuns.h"
#include "ui/text/TZnMiniVecDraw.h"

namespace {

constexpr int kClipQuarters = TZnMiniVecDraw::kClipPixels * 4;

int16_t ReadS16(const uint8_t* p) {
  return int16_t(uint16_t(p[0] | p[1] << 8));
}

// floor and ceil of values well inside the int range.
inline int FloorInt(float v) {
  const int i = int(v);
  return i - (float(i) > v);
}

inline int CeilInt(float v) {
  const int i = int(v);
  return i + (float(i) < v);
}

// A position held inside the cells [qlo, qhi]; one that is not a number
// counts as the left end.
inline float Hold(float x, float qlo, float qhi) {
  const float a = x > qlo ? x : qlo;  // (qlo < qhi always)
  return a < qhi ? a : qhi;
}

}  // namespace

// An edge in quarter pixels is kept by the quarter-pixel rows whose centres
// it crosses, within the clip.
inline void TZnMiniVecDraw::AddEdge(float X0, float Y0, float X1, float Y1, int layer, int value) {
  int8_t wind = 1;
  if (Y0 > Y1) {
    std::swap(X0, X1);
    std::swap(Y0, Y1);
    wind = -1;
  }
  const float limit = float(kClipQuarters);
  const float top = std::max(Y0, -limit), bottom = std::min(Y1, limit);
  if (!(top < bottom)) return;
  const int r0 = CeilInt(top - 0.5f), r1 = CeilInt(bottom - 0.5f);
  if (r0 >= r1) return;
  Edge e;
  e.dx = (X1 - X0) / (Y1 - Y0);
  e.row0 = r0;
  e.row1 = r1;
  e.x = e.start = X0 + (float(r0) + 0.5f - Y0) * e.dx;
  e.layer = int16_t(std::min(layer, 30000));
  e.wind = wind;
  e.slot = uint8_t(value);
  mEdges.push_back(e);
  mRowLo = std::min(mRowLo, r0);
  mRowHi = std::max(mRowHi, r1);
  mMaxLayer = std::max<int>(mMaxLayer, e.layer);
  mFillRows |= 1u << RowOfSlot(e.slot);
  if (X0 < mMinX) mMinX = X0;
  if (X1 < mMinX) mMinX = X1;
  if (X0 > mMaxX) mMaxX = X0;
  if (X1 > mMaxX) mMaxX = X1;
}

void TZnMiniVecDraw::Rasterise(const uint8_t* p, size_t length, int fx, int fy) {
  if (!StartGlyph(fx, fy)) return;
  RunProgram(p, length);
  Fill();
}

// Empties the recording and the edges and sets the matrix for the phase;
// false when the transform is not finite.
bool TZnMiniVecDraw::StartGlyph(int fx, int fy) {
  mEdges.clear();
  mRecordingBytes = 0;
  mRecordingRuns = 0;
  mShape = Box{INT16_MAX, INT16_MAX, INT16_MIN, INT16_MIN, 0};
  mMinX = 1e30f;
  mMaxX = -1e30f;
  mRowLo = std::numeric_limits<int>::max();
  mRowHi = std::numeric_limits<int>::min();
  mMaxLayer = 2;
  mFillRows = 0;
  mHasStrokes = false;
  std::fill(std::begin(mRows[2]), std::end(mRows[2]), 0u);  // slot 0: transparent black
  // Font units to quarter pixels: slant, scale and rotation in one matrix.
  const float slant = mItalic ? 1.0f / 3.0f : 0.0f;
  mM[0] = mXScale * mCos;
  mM[1] = -mXScale * mCos * slant - mYScale * mSin;
  mM[2] = float(fx);
  mM[3] = mXScale * mSin;
  mM[4] = -mXScale * mSin * slant + mYScale * mCos;
  mM[5] = float(fy);
  for (float m : mM)
    if (!(std::fabs(m) < 1e30f)) return false;
  return true;
}

// Runs the program into edges: every operand is checked against `length`; a
// byte that is no command, or a command cut short, ends the glyph like
// command 8.
void TZnMiniVecDraw::RunProgram(const uint8_t* p, size_t length) {
  const bool strokes = (mStroke[0] != 0.0f || mStroke[1] != 0.0f) && mXScale != 0.0f && mYScale != 0.0f;
  int layer = 2, colourBase = 0, colours = 0, fill1 = 0, fill2 = 0;
  float cx = 0, cy = 0, X = 0, Y = 0;  // the current point, in font units and placed
  Place(cx, cy, &X, &Y);
  // One straight piece from the current point: the outline and bold strokes
  // widen it into a hexagon on their own layers, then the piece itself is a
  // fill edge of the glyph layer.
  auto lineTo = [&](float x, float y, int slot) {
    float nx, ny;
    Place(x, y, &nx, &ny);
    if (strokes) AddStrokes(cx, cy, x, y);
    AddEdge(X, Y, nx, ny, layer, slot);
    cx = x, cy = y, X = nx, Y = ny;
  };
  size_t pc = 0;
  auto has = [&](size_t n) { return length - pc >= n; };
  auto coord = [&](size_t at) { return float(ReadS16(p + pc + at)) / 128.0f; };
  while (pc < length) {
    const uint8_t cmd = p[pc];
    if (cmd == 1) {
      ++layer;
      colourBase = colours;
      fill1 = fill2 = 0;
      pc += 1;
    } else if ((cmd == 2 || cmd == 3) && has(2)) {
      const int s = p[pc + 1];
      (cmd == 2 ? fill1 : fill2) = s ? std::min(colourBase + s, 255) : 0;
      pc += 2;
    } else if (cmd == 4 && has(5)) {
      cx = coord(1), cy = coord(3);
      Place(cx, cy, &X, &Y);
      pc += 5;
    } else if (cmd == 5 && has(5)) {
      lineTo(coord(1), coord(3), fill1 ? fill1 : fill2);
      pc += 5;
    } else if (cmd == 6 && has(9)) {
      // Three pieces ending at the curve points for t = 1/3, 2/3 and 1.
      const float sx = cx, sy = cy, kx = coord(1), ky = coord(3), x = coord(5), y = coord(7);
      const int slot = fill1 ? fill1 : fill2;
      constexpr float t1 = 1.0f / 3.0f, u1 = 1.0f - t1, t2 = 2.0f / 3.0f, u2 = 1.0f - t2;
      lineTo(u1 * u1 * sx + 2 * u1 * t1 * kx + t1 * t1 * x, u1 * u1 * sy + 2 * u1 * t1 * ky + t1 * t1 * y,
             slot);
      lineTo(u2 * u2 * sx + 2 * u2 * t2 * kx + t2 * t2 * x, u2 * u2 * sy + 2 * u2 * t2 * ky + t2 * t2 * y,
             slot);
      lineTo(x, y, slot);
      pc += 9;
    } else if (cmd == 7 && has(4)) {
      ++colours;
      if (colours < 254)
        SetColor(colours, TColor(p[pc + 1] / 255.0f, p[pc + 2] / 255.0f, p[pc + 3] / 255.0f, 1), 1);
      pc += 4;
    } else {
      break;
    }
  }
}

// The outline and bold strokes of the piece from (sx, sy) to (ex, ey): each
// widens it into a hexagon on its own layer.
void TZnMiniVecDraw::AddStrokes(float sx, float sy, float ex, float ey) {
  const float lx = ex - sx, ly = ey - sy;
  const float len = std::sqrt(lx * lx + ly * ly);
  if (!(len > 0.0f)) return;
  const float dx = lx / len, dy = ly / len;
  for (int i = 0; i < 2; ++i) {
    if (mStroke[i] == 0.0f) continue;
    const float w = 4.0f * mStroke[i];
    const float ox = w / mXScale, oy = w / mYScale;
    const float hx[6] = {sx + dy * ox, sx - dx * ox, sx - dy * ox, ex - dy * ox, ex + dx * ox, ex + dy * ox};
    const float hy[6] = {sy - dx * oy, sy - dy * oy, sy + dx * oy, ey + dx * oy, ey + dy * oy, ey - dx * oy};
    float X[6], Y[6];
    for (int k = 0; k < 6; ++k) Place(hx[k], hy[k], &X[k], &Y[k]);
    for (int k = 0; k < 6; ++k) AddEdge(X[k], Y[k], X[(k + 1) % 6], Y[(k + 1) % 6], i, 1);
    mHasStrokes = true;
  }
}

// Fills the collected edges row by row (quarter-pixel rows, sampled at their
// centres) and turns every finished pixel row into runs.
void TZnMiniVecDraw::Fill() {
  if (mEdges.empty()) return;
  const float lo = std::max(mMinX, float(-kClipQuarters)), hi = std::min(mMaxX, float(kClipQuarters));
  if (!(lo <= hi)) return;
  mCellBase = int(std::floor(lo / 4.0f)) - 1;
  mCellCount = int(std::floor(hi / 4.0f)) - mCellBase + 3;
  const float qlo = float(mCellBase + 1) * 4.0f, qhi = float(mCellBase + mCellCount - 2) * 4.0f;
  // One glyph layer in one colour and no strokes (plain text): inside
  // between each odd and even crossing, whatever their order.
  const unsigned rows = mFillRows;
  if (!mHasStrokes && mMaxLayer == 2 && (rows & (rows - 1)) == 0)
    FillParity(__builtin_ctz(rows), qlo, qhi);
  else
    FillLayers(mMaxLayer, qlo, qhi);
}

namespace {

// Toggles the sample column of each of `rows` crossings, `words` apart from
// `bits`, x stepping by dx from one row to the next; gives x after the last.
float ToggleCrossings(float x, float dx, int rows, uint64_t* bits, int words, int base, float qlo,
                      float qhi) {
  int r = 0;
#if defined(__SSE2__)
  // Four rows at a time: x steps row by row as ever, and the four columns
  // are found together (Hold, + 0.5 and FloorInt, lane by lane).
  const __m128 lo = _mm_set1_ps(qlo), hi = _mm_set1_ps(qhi), half = _mm_set1_ps(0.5f);
  const __m128i origin = _mm_set1_epi32(base);
  for (; r + 4 <= rows; r += 4) {
    const float x1 = x + dx, x2 = x1 + dx, x3 = x2 + dx;
    const __m128 v = _mm_add_ps(_mm_min_ps(_mm_max_ps(_mm_setr_ps(x, x1, x2, x3), lo), hi), half);
    const __m128i t = _mm_cvttps_epi32(v);
    const __m128i q =
        _mm_sub_epi32(_mm_add_epi32(t, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(t), v))), origin);
    alignas(16) int32_t column[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(column), q);
    for (int k = 0; k < 4; ++k, bits += words) bits[column[k] >> 6] ^= uint64_t(1) << (column[k] & 63);
    x = x3 + dx;
  }
#endif
  for (; r < rows; ++r, bits += words) {
    const int q = FloorInt(Hold(x, qlo, qhi) + 0.5f) - base;
    bits[q >> 6] ^= uint64_t(1) << (q & 63);
    x += dx;
  }
  return x;
}

}  // namespace

// Each crossing of a quarter row toggles the bit of its sample column in that
// row, in any order; the running exclusive or along the row is then the
// inside. Tall or wide glyphs go in bands of rows.
void TZnMiniVecDraw::FillParity(int colourRow, float qlo, float qhi) {
  const int words = (mCellCount * 4 + 63) / 64, base = mCellBase * 4;
  const int rowStart = mRowLo & ~3, rowEnd = (mRowHi + 3) & ~3;
  const int bandRows = std::max(4, int(kBandWords / size_t(words)) & ~3);
  const size_t bandWords = size_t(std::min(bandRows, rowEnd - rowStart)) * size_t(words);
  if (mBits.size() < bandWords) mBits.resize(bandWords, 0);
  if (mCrossings.size() < size_t(bandRows) + 1) mCrossings.resize(size_t(bandRows) + 1);
  for (int band = rowStart; band < rowEnd; band += bandRows) {
    const int bandEnd = std::min(band + bandRows, rowEnd);
    std::fill(mCrossings.begin(), mCrossings.begin() + (bandEnd - band + 1), 0);
    for (Edge& e : mEdges) {
      const int from = std::max(e.row0, band), to = std::min(e.row1, bandEnd);
      if (from >= to) continue;
      ++mCrossings[size_t(from - band)];
      --mCrossings[size_t(to - band)];
      uint64_t* bits = mBits.data() + size_t(from - band) * size_t(words);
      e.x = ToggleCrossings(e.x, e.dx, to - from, bits, words, base, qlo, qhi);
    }
    // A quarter row that no edge crosses ends what the pixel row has so far
    // as runs of their own, and the rest of the pixel row follows in more.
    int crossing = 0;
    for (int r = band; r < bandEnd; r += 4) {
      unsigned crossed = 0;
      for (int s = 0; s < 4; ++s) {
        crossing += mCrossings[size_t(r - band + s)];
        if (crossing > 0) crossed |= 1u << s;
      }
      uint64_t* bits = mBits.data() + size_t(r - band) * size_t(words);
      while (crossed != 0) {
        const unsigned low = crossed & (0u - crossed);
        const unsigned group = crossed & ~(crossed + low);
        ResolveParity(r, bits, words, group, colourRow, qlo, qhi);
        crossed &= ~group;
      }
    }
  }
}

namespace {

// The levels of a pixel row from the toggles of the quarter rows in `group`
// (bits 0 to 3) of its four, `words` apart from `bits`: 16 bytes a word, from
// pixel 0 on. The toggles read are cleared. A quarter row's inside ends at its
// `stop` column, when given. Gives the first and last pixel with ink (-1 when
// none) and the quarter rows crossed an odd number of times.
#if defined(__SSE2__)
// Two quarter rows travel together, one in each 64-bit lane.

inline __m128i LoadPair(const uint64_t* a, const uint64_t* b) {
  return _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a)),
                            _mm_loadl_epi64(reinterpret_cast<const __m128i*>(b)));
}

inline __m128i PrefixXor(__m128i t) {
  t = _mm_xor_si128(t, _mm_slli_epi64(t, 1));
  t = _mm_xor_si128(t, _mm_slli_epi64(t, 2));
  t = _mm_xor_si128(t, _mm_slli_epi64(t, 4));
  t = _mm_xor_si128(t, _mm_slli_epi64(t, 8));
  t = _mm_xor_si128(t, _mm_slli_epi64(t, 16));
  return _mm_xor_si128(t, _mm_slli_epi64(t, 32));
}

// All ones in each lane whose top bit is set.
inline __m128i TopBit(__m128i t) {
  return _mm_shuffle_epi32(_mm_srai_epi32(t, 31), _MM_SHUFFLE(3, 3, 1, 1));
}

// The set bits of each nibble, in the nibble.
inline __m128i NibbleCounts(__m128i t) {
  const __m128i k1 = _mm_set1_epi8(0x55), k2 = _mm_set1_epi8(0x33);
  t = _mm_sub_epi64(t, _mm_and_si128(_mm_srli_epi64(t, 1), k1));
  return _mm_add_epi64(_mm_and_si128(t, k2), _mm_and_si128(_mm_srli_epi64(t, 2), k2));
}

// The bits below `stop[s]` of the lane's word w.
inline __m128i Below(const int* stop, int s, int w) {
  auto mask = [w](int cut) {
    cut -= w * 64;
    return cut >= 64 ? ~uint64_t(0) : cut <= 0 ? 0 : ~uint64_t(0) >> (64 - cut);
  };
  return _mm_set_epi64x(int64_t(mask(stop[s + 1])), int64_t(mask(stop[s])));
}

inline void StorePair(uint64_t* a, uint64_t* b, __m128i v) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(a), v);
  _mm_storel_epi64(reinterpret_cast<__m128i*>(b), _mm_unpackhi_epi64(v, v));
}

unsigned CountRow(uint64_t* bits, int words, unsigned group, const int* stop, uint8_t* levels, int* first,
                  int* last) {
  *first = *last = -1;
  auto keep = [group](int s) { return -int64_t(group >> s & 1); };
  const __m128i keep01 = _mm_set_epi64x(keep(1), keep(0)), keep23 = _mm_set_epi64x(keep(3), keep(2));
  const __m128i k4 = _mm_set1_epi8(0x0F), zero = _mm_setzero_si128();
  __m128i carry01 = zero, carry23 = zero;
  for (int w = 0; w < words; ++w) {
    uint64_t* const row[4] = {bits + w, bits + words + w, bits + 2 * words + w, bits + 3 * words + w};
    __m128i a = LoadPair(row[0], row[1]), b = LoadPair(row[2], row[3]);
    StorePair(row[0], row[1], _mm_andnot_si128(keep01, a));
    StorePair(row[2], row[3], _mm_andnot_si128(keep23, b));
    a = _mm_and_si128(a, keep01);
    b = _mm_and_si128(b, keep23);
    uint8_t* out = levels + 16 * w;
    const __m128i toggles = _mm_or_si128(_mm_or_si128(a, b), _mm_or_si128(carry01, carry23));
    if (!stop && _mm_movemask_epi8(_mm_cmpeq_epi8(toggles, zero)) == 0xFFFF) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), zero);
      continue;
    }
    a = _mm_xor_si128(PrefixXor(a), carry01);
    b = _mm_xor_si128(PrefixXor(b), carry23);
    carry01 = TopBit(a);
    carry23 = TopBit(b);
    if (stop) {
      a = _mm_and_si128(a, Below(stop, 0, w));
      b = _mm_and_si128(b, Below(stop, 2, w));
    }
    // Nibble counts of two rows add up to at most 8; bytes take four.
    const __m128i n = _mm_add_epi8(NibbleCounts(a), NibbleCounts(b));
    __m128i even = _mm_and_si128(n, k4), odd = _mm_and_si128(_mm_srli_epi64(n, 4), k4);
    even = _mm_add_epi8(even, _mm_unpackhi_epi64(even, even));
    odd = _mm_add_epi8(odd, _mm_unpackhi_epi64(odd, odd));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(even, odd));
    __m128i ink = _mm_or_si128(a, b);
    ink = _mm_or_si128(ink, _mm_unpackhi_epi64(ink, ink));
    const uint64_t any = uint64_t(_mm_cvtsi128_si64(ink));
    if (any == 0) continue;
    if (*first < 0) *first = w * 16 + __builtin_ctzll(any) / 4;
    *last = w * 16 + (63 - __builtin_clzll(any)) / 4;
  }
  const int odd = _mm_movemask_pd(_mm_castsi128_pd(carry01)) | _mm_movemask_pd(_mm_castsi128_pd(carry23))
                                                                   << 2;
  return unsigned(odd);
}
#else
inline uint64_t PrefixXor(uint64_t t) {
  t ^= t << 1;
  t ^= t << 2;
  t ^= t << 4;
  t ^= t << 8;
  t ^= t << 16;
  return t ^ t << 32;
}

unsigned CountRow(uint64_t* bits, int words, unsigned group, const int* stop, uint8_t* levels, int* first,
                  int* last) {
  *first = *last = -1;
  uint64_t carry[4] = {0, 0, 0, 0};
  for (int w = 0; w < words; ++w) {
    uint64_t any = 0;
    std::memset(levels + 16 * w, 0, 16);
    for (int s = 0; s < 4; ++s) {
      const uint64_t keep = group >> s & 1 ? ~uint64_t(0) : 0;
      uint64_t t = PrefixXor(bits[s * words + w] & keep) ^ carry[s];
      bits[s * words + w] &= ~keep;
      carry[s] = uint64_t(0) - (t >> 63);
      const int cut = stop ? stop[s] - w * 64 : 64;
      if (cut < 64) t &= cut <= 0 ? 0 : ~uint64_t(0) >> (64 - cut);
      any |= t;
      for (int k = 0; k < 64; ++k) levels[16 * w + k / 4] += uint8_t(t >> k & 1);
    }
    if (any == 0) continue;
    if (*first < 0) *first = w * 16 + __builtin_ctzll(any) / 4;
    *last = w * 16 + (63 - __builtin_clzll(any)) / 4;
  }
  return unsigned(carry[0] & 1) | unsigned(carry[1] & 1) << 1 | unsigned(carry[2] & 1) << 2 |
         unsigned(carry[3] & 1) << 3;
}
#endif

}  // namespace

// Part of a pixel row of FillParity: the quarter rows in `group` (bits 0 to 3)
// of the four from quarter row `row`, whose toggles lie `words` apart from
// `bits`. Their levels become a run, and their toggles are cleared.
void TZnMiniVecDraw::ResolveParity(int row, uint64_t* bits, int words, unsigned group, int colourRow,
                                   float qlo, float qhi) {
  const size_t at = mRecordingBytes;
  const size_t room = at + sizeof(gfx::CoverageRun) + size_t(words) * 16 + gfx::kCoverageRunPad;
  if (mRecording.size() < room) mRecording.resize(std::max(room, 2 * mRecording.size()));
  uint8_t* levels = mRecording.data() + at + sizeof(gfx::CoverageRun);
  int first, last;
  if (const unsigned open = CountRow(bits, words, group, nullptr, levels, &first, &last)) {
    // Quarter rows crossed an odd number of times (only outlines left open)
    // end their inside at their last crossing: toggled again, counted again.
    int stop[4];
    for (int s = 0; s < 4; ++s) {
      if (!(group >> s & 1)) continue;
      stop[s] = words * 64;
      int right = std::numeric_limits<int>::min();
      for (const Edge& e : mEdges) {
        if (row + s < e.row0 || row + s >= e.row1) continue;
        const int q = Crossing(e, row + s, qlo, qhi) - mCellBase * 4;
        bits[s * words + (q >> 6)] ^= uint64_t(1) << (q & 63);
        right = std::max(right, q);
      }
      if (open >> s & 1) stop[s] = right;
    }
    CountRow(bits, words, group, stop, levels, &first, &last);
  }
  if (first < 0) return;
  EndRun(row >> 2, colourRow, mCellBase, first, last);
}

// The sample column where edge e crosses quarter row `row`, stepped exactly
// as the fill steps it.
int TZnMiniVecDraw::Crossing(const Edge& e, int row, float qlo, float qhi) {
  float x = e.start;
  for (int r = e.row0; r < row; ++r) x += e.dx;
  return FloorInt(Hold(x, qlo, qhi) + 0.5f);
}

// Strokes or several glyph layers: the edges crossing each quarter row are
// kept sorted by x and walked from left to right.
void TZnMiniVecDraw::FillLayers(int maxLayer, float qlo, float qhi) {
  for (int i = 0; i < 4; ++i) {
    if (int(mCells[i].size()) < mCellCount) mCells[i].resize(size_t(mCellCount), 0);
    mTouched[i][0] = mCellCount;
    mTouched[i][1] = -1;
    mDirty[i] = false;
  }
  std::sort(mEdges.begin(), mEdges.end(), [](const Edge& a, const Edge& b) { return a.row0 < b.row0; });
  const int rowEnd = mRowHi;
  mParity.assign(size_t(maxLayer) + 1, 0);
  mLayerSlot.assign(size_t(maxLayer) + 1, 0);
  mActive.clear();
  size_t next = 0;
  int nextEnd = rowEnd;  // the first row at which an active edge ends
  for (int r = mEdges[0].row0; r < rowEnd; ++r) {
    while (next < mEdges.size() && mEdges[next].row0 == r) {
      nextEnd = std::min(nextEnd, mEdges[next].row1);
      mActive.push_back(mEdges[next++]);
    }
    if (r >= nextEnd) {
      mActive.erase(
          std::remove_if(mActive.begin(), mActive.end(), [r](const Edge& e) { return e.row1 <= r; }),
          mActive.end());
      nextEnd = rowEnd;
      for (const Edge& e : mActive) nextEnd = std::min(nextEnd, e.row1);
    }
    if (mActive.empty()) {
      if (next == mEdges.size()) break;
      EmitRow(r >> 2);
      r = mEdges[next].row0 - 1;
      continue;
    }
    for (size_t i = 1; i < mActive.size(); ++i) {
      if (!(mActive[i - 1].x > mActive[i].x)) continue;
      const Edge e = mActive[i];
      size_t j = i;
      for (; j > 0 && mActive[j - 1].x > e.x; --j) mActive[j] = mActive[j - 1];
      mActive[j] = e;
    }
    Walk(qlo, qhi);
    for (Edge& e : mActive) e.x += e.dx;
    if (((r + 1) & 3) == 0) EmitRow(r >> 2);
  }
  EmitRow((rowEnd - 1) >> 2);
}

// One quarter-pixel row: strokes count a winding number per layer, glyph
// layers toggle; each stretch takes the colour of the highest layer inside.
void TZnMiniVecDraw::Walk(float qlo, float qhi) {
  int wind0 = 0, wind1 = 0, glyphInside = 0;
  const size_t n = mActive.size();
  for (size_t i = 0; i < n; ++i) {
    const Edge* e = &mActive[i];
    if (e->layer == 0) {
      wind0 += e->wind;
    } else if (e->layer == 1) {
      wind1 += e->wind;
    } else {
      uint8_t& inside = mParity[size_t(e->layer)];
      inside ^= 1;
      glyphInside += inside ? 1 : -1;
      if (inside) mLayerSlot[size_t(e->layer)] = e->slot;
    }
    if (i + 1 == n) break;
    int row = -1;
    if (glyphInside > 0) {
      for (size_t layer = mParity.size() - 1; layer >= 2; --layer)
        if (mParity[layer]) {
          row = RowOfSlot(mLayerSlot[layer]);
          break;
        }
    } else if (wind1 != 0) {
      row = 1;
    } else if (wind0 != 0) {
      row = 0;
    }
    if (row >= 0) Cover(row, e->x, mActive[i + 1].x, qlo, qhi);
  }
  for (const Edge& e : mActive)
    if (e.layer >= 2) mParity[size_t(e.layer)] = 0;
}

// Adds one covered stretch to a cell row: the quarter-pixel position splits
// its contribution between two neighbouring cells, positive at the start and
// negative at the end.
void TZnMiniVecDraw::Cover(int row, float xa, float xb, float qlo, float qhi) {
  const int base = mCellBase * 4;
  const int qa = FloorInt(Hold(xa, qlo, qhi) + 0.5f) - base;
  const int qb = FloorInt(Hold(xb, qlo, qhi) + 0.5f) - base;
  if (qa >= qb) return;
  int16_t* c = mCells[row].data();
  const int ca = qa >> 2, fa = qa & 3, cb = qb >> 2, fb = qb & 3;
  c[ca] = int16_t(c[ca] + 4 - fa);
  c[ca + 1] = int16_t(c[ca + 1] + fa);
  c[cb] = int16_t(c[cb] - (4 - fb));
  c[cb + 1] = int16_t(c[cb + 1] - fb);
  mTouched[row][0] = std::min(mTouched[row][0], ca);
  mTouched[row][1] = std::max(mTouched[row][1], cb + 1);
  mDirty[row] = true;
}

// Turns the dirty cell rows of one pixel row into runs (outline first, glyph
// fill last), without the pixels of level 0 at either end, and clears the
// cells.
void TZnMiniVecDraw::EmitRow(int pixelRow) {
  for (int row = 0; row < 4; ++row) {
    if (!mDirty[row]) continue;
    int16_t* c = mCells[row].data();
    const int first = mTouched[row][0], count = mTouched[row][1] - first + 1;
    mDirty[row] = false;
    mTouched[row][0] = mCellCount;
    mTouched[row][1] = -1;
    // The levels go straight after a header, with room for a whole pad of
    // zeros after the last.
    const size_t at = mRecordingBytes;
    const size_t room = at + sizeof(gfx::CoverageRun) + size_t(count) + gfx::kCoverageRunPad;
    if (mRecording.size() < room) mRecording.resize(std::max(room, 2 * mRecording.size()));
    uint8_t* levels = mRecording.data() + at + sizeof(gfx::CoverageRun);
    int sum = 0;
    for (int k = 0; k < count; ++k) {
      sum += c[first + k];
      c[first + k] = 0;
      levels[k] = uint8_t(std::clamp(sum, 0, 16));
    }
    int lo = 0, hi = count - 1;
    while (lo <= hi && levels[lo] == 0) ++lo;
    while (hi > lo && levels[hi] == 0) --hi;
    if (lo > hi) continue;
    EndRun(pixelRow, row, first + mCellBase, lo, hi);
  }
}

// Makes a run of the levels just written after the end of the recording, the
// first of them for pixel `base` (from the pen): those from first to last,
// both with ink.
void TZnMiniVecDraw::EndRun(int pixelRow, int colourRow, int base, int first, int last) {
  const size_t at = mRecordingBytes;
  uint8_t* levels = mRecording.data() + at + sizeof(gfx::CoverageRun);
  const int n = last - first + 1, x = base + first;
  // Moved down a step of 16 at a time: each step is read before the one
  // below it is written over.
  for (int k = 0; first > 0 && k < n; k += 16) {
    uint8_t step[16];
    std::memcpy(step, levels + first + k, 16);
    std::memcpy(levels + k, step, 16);
  }
  std::memset(levels + n, 0, gfx::kCoverageRunPad);
  const gfx::CoverageRun run{int16_t(pixelRow), int16_t(x), uint16_t(n), uint8_t(colourRow), 0};
  std::memcpy(mRecording.data() + at, &run, sizeof run);
  const size_t bytes = gfx::CoverageRunBytes(size_t(n));
  mRecordingBytes = at + bytes;
  ++mRecordingRuns;
  mShape.left = std::min(mShape.left, x);
  mShape.right = std::max(mShape.right, x + int(bytes - sizeof run));
  mShape.top = std::min(mShape.top, pixelRow);
  mShape.bottom = std::max(mShape.bottom, pixelRow + 1);
  mShape.widest = std::max(mShape.widest, n);
}
