#include "ui/text/TZnMiniVecDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/display/TDisplayHost.h"
#include "engine/display/TPlatformData.h"
#include "engine/render/TRenderer.h"
#include "engine/texture/TTexture.h"

namespace {

TZnMiniVecDraw* gInstance = nullptr;

constexpr int kClipQuarters = TZnMiniVecDraw::kClipPixels * 4;

int RowOfSlot(int slot) {
  return slot == 255 ? 0 : slot == 254 ? 1 : slot == 1 ? 3 : 2;
}

int16_t ReadS16(const uint8_t* p) {
  return int16_t(uint16_t(p[0] | p[1] << 8));
}

int ClampQuarter(long long q) {
  return int(std::clamp<long long>(q, -(1LL << 29), 1LL << 29));
}

// Each colour channel becomes (source x a + destination x (255 - a)) / 255;
// the destination keeps its alpha. Red and blue go together in one word
// ((x + 1 + (x >> 8)) >> 8 is x / 255 for every x up to 255 x 255).
inline uint32_t Blend(uint32_t dst, uint32_t src) {
  const uint32_t a = src >> 24, ia = 255 - a;
  uint32_t rb = (src & 0xFF00FFu) * a + (dst & 0xFF00FFu) * ia;
  rb = ((rb + 0x00010001u + ((rb >> 8) & 0x00FF00FFu)) >> 8) & 0x00FF00FFu;
  uint32_t g = ((src >> 8) & 0xFFu) * a + ((dst >> 8) & 0xFFu) * ia;
  g = (g + 1 + (g >> 8)) >> 8;
  return (dst & 0xFF000000u) | rb | g << 8;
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

}  // namespace

bool TZnMiniVecDraw::Key::operator==(const Key& o) const {
  return program == o.program && fx == o.fx && fy == o.fy && italic == o.italic && xScale == o.xScale &&
         yScale == o.yScale && stroke0 == o.stroke0 && stroke1 == o.stroke1 && cosine == o.cosine &&
         sine == o.sine;
}

size_t TZnMiniVecDraw::KeyHash::operator()(const Key& k) const {
  size_t h = std::hash<const void*>()(k.program);
  auto mix = [&h](uint32_t v) { h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2); };
  auto bits = [](float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
  };
  mix(uint32_t(k.fx) | uint32_t(k.fy) << 8 | uint32_t(k.italic) << 16);
  mix(bits(k.xScale));
  mix(bits(k.yScale));
  mix(bits(k.stroke0) ^ bits(k.stroke1) * 31u);
  mix(bits(k.cosine) ^ bits(k.sine) * 17u);
  return h;
}

TZnMiniVecDraw::TZnMiniVecDraw() {
  gInstance = this;
  for (int slot : {0, 1, 254, 255}) SetColor(slot, TColor(1, 1, 1, 1), 1.0f);
}

TZnMiniVecDraw::~TZnMiniVecDraw() {
  Finish();
  if (gInstance == this) gInstance = nullptr;
}

TZnMiniVecDraw* TZnMiniVecDraw::Instance() {
  return gInstance;
}

void TZnMiniVecDraw::SetColor(int slot, const TColor& colour, float alpha) {
  if (slot < 0 || slot > 255) return;
  const float a = std::clamp(std::isfinite(alpha) ? alpha : 0.0f, 0.0f, 1.0f);
  const uint32_t top = uint32_t(float(ColorByte(colour.a)) * a);
  const uint32_t rgb = ColorByte(colour.r) << 16 | ColorByte(colour.g) << 8 | ColorByte(colour.b);
  uint32_t* row = mRows[RowOfSlot(slot)];
  for (uint32_t k = 0; k < 32; ++k) {
    const uint32_t level = k < 16 ? 16 * (k + 1) : 255;
    row[k] = std::min<uint32_t>(level * top / 256, 255) << 24 | rgb;
  }
}

// ---------------------------------------------------------------------------
// Output

bool TZnMiniVecDraw::BeginText(float x, float y, const std::shared_ptr<TTexture>& target) {
  if (!target || target != mTarget) {
    Finish();
    if (target) {
      uint32_t* pixels = nullptr;
      int pitch = 0;
      const auto& surface = target->GetSurface();
      if (!surface || !target->Lock(&pixels, &pitch)) return false;
      mTarget = target;
      mPixels = pixels;
      mTargetWidth = int(surface->Width());
      mTargetHeight = int(surface->Height());
      mTargetPitch = pitch;
    } else {
      mToScreen = true;
      TRenderer::Instance()->SetTexture(nullptr);
    }
  }
  mOriginQX = ClampQuarter(std::llround(std::isfinite(x) ? double(x) * 4.0 : 0.0));
  mOriginQY = ClampQuarter(std::llround(std::isfinite(y) ? double(y) * 4.0 : 0.0));
  return true;
}

bool TZnMiniVecDraw::BeginPixels(float x, float y, uint32_t* pixels, int width, int height, int pitch) {
  Finish();
  mPixels = pixels;
  mTargetWidth = pixels ? std::max(width, 0) : 0;
  mTargetHeight = pixels ? std::max(height, 0) : 0;
  mTargetPitch = pitch;
  mOriginQX = ClampQuarter(std::llround(std::isfinite(x) ? double(x) * 4.0 : 0.0));
  mOriginQY = ClampQuarter(std::llround(std::isfinite(y) ? double(y) * 4.0 : 0.0));
  return pixels != nullptr;
}

// Ends the current output: batched lines are drawn, a texture is unlocked.
void TZnMiniVecDraw::Finish() {
  Flush();
  if (mTarget) {
    mTarget->Unlock();
    if (DisplayHost().requestRedraw) DisplayHost().requestRedraw();
  }
  mTarget.reset();
  mPixels = nullptr;
  mTargetWidth = mTargetHeight = mTargetPitch = 0;
  mToScreen = false;
}

void TZnMiniVecDraw::EndText() {
  Finish();
}

void TZnMiniVecDraw::Flush() {
  if (mBatchCount == 0) return;
  if (mToScreen) {
    TVertexArray batch(mBatch.data(), mBatchCount);
    TRenderer::Instance()->DrawVertices(2, batch);  // a line list
  }
  mBatchCount = 0;
}

void TZnMiniVecDraw::OutputSpan(int x0, int x1, int y, uint32_t argb) {
  if ((argb >> 24) == 0 && mRenderFlag == 0) return;
  if (mPixels) {
    if (y < 0 || y >= mTargetHeight) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, mTargetWidth);
    uint32_t* row = mPixels + size_t(y) * size_t(mTargetPitch);
    if (mRenderFlag == 1) {
      for (int x = x0; x < x1; ++x) row[x] = argb;
    } else if ((argb >> 24) == 255) {
      for (int x = x0; x < x1; ++x) row[x] = (row[x] & 0xFF000000u) | (argb & 0xFFFFFFu);
    } else {
      for (int x = x0; x < x1; ++x) row[x] = Blend(row[x], argb);
    }
    return;
  }
  if (!mToScreen) return;
  if (mBatchCount + 2 > mBatchCapacity) Flush();
  const float fy = float(y) + mOffsets[2];
  mBatch[size_t(mBatchCount++)] = TScreenVertex{float(x0) + mOffsets[0], fy, 0.1f, 0.5f, argb, 0, 0, 0};
  mBatch[size_t(mBatchCount++)] = TScreenVertex{float(x1) + mOffsets[1], fy, 0.1f, 0.5f, argb, 0, 0, 0};
}

void TZnMiniVecDraw::Replay(const Span* spans, size_t count) {
  if (mPixels && mRenderFlag == 0) {
    // The common case of text in a texture, without a call per span.
    const unsigned width = unsigned(mTargetWidth), height = unsigned(mTargetHeight);
    for (const Span* s = spans; s < spans + count && s->level != 255; ++s) {
      const unsigned y = unsigned(mPenY + s->y);
      const uint32_t argb = mRows[s->row][s->level - 1];
      if (y >= height || (argb >> 24) == 0) continue;
      uint32_t* row = mPixels + size_t(y) * size_t(mTargetPitch);
      int x0 = mPenX + s->x0, x1 = mPenX + s->x1;
      if (x0 >= 0 && unsigned(x1) <= width && x1 == x0 + 1) {
        row[x0] = Blend(row[x0], argb);
        continue;
      }
      x0 = std::max(x0, 0);
      x1 = std::min(x1, int(width));
      if ((argb >> 24) == 255) {
        for (int x = x0; x < x1; ++x) row[x] = (row[x] & 0xFF000000u) | (argb & 0xFFFFFFu);
      } else {
        for (int x = x0; x < x1; ++x) row[x] = Blend(row[x], argb);
      }
    }
    return;
  }
  for (size_t i = 0; i < count && spans[i].level != 255; ++i) {
    const Span& s = spans[i];
    OutputSpan(mPenX + s.x0, mPenX + s.x1, mPenY + s.y, mRows[s.row][s.level - 1]);
  }
}

// ---------------------------------------------------------------------------
// Glyphs

void TZnMiniVecDraw::DrawGlyph(const uint8_t* program, size_t length, int x, int y, bool cached) {
  if (!program || length == 0) return;
  const int qx = ClampQuarter(static_cast<long long>(mOriginQX) + x);
  const int qy = ClampQuarter(static_cast<long long>(mOriginQY) + y);
  mPenX = qx >> 2;
  mPenY = qy >> 2;
  const int fx = qx & 3, fy = qy & 3;
  if (!cached) {
    ++mStats.rasterised;
    Rasterise(program, length, fx, fy, nullptr);
    return;
  }
  const Key key{program, uint8_t(fx),     uint8_t(fy), uint8_t(mItalic), mXScale,
                mYScale, mStroke[0], mStroke[1], mCos,             mSin};
  if (auto it = mEntries.find(key); it != mEntries.end()) {
    ++mStats.hits;
    Replay(mSpans.data() + it->second.first, it->second.count);
    return;
  }
  ++mStats.rasterised;
  mRecording.clear();
  Rasterise(program, length, fx, fy, &mRecording);
  mRecording.push_back(Span{0, 0, 0, 255, 0});
  if (mSpans.size() + mRecording.size() > kMaxCachedSpans) {
    ClearCache();
    ++mStats.resets;
  }
  if (mRecording.size() > kMaxCachedSpans) return;
  mEntries.emplace(key, Entry{mSpans.size(), mRecording.size()});
  mSpans.insert(mSpans.end(), mRecording.begin(), mRecording.end());
}

void TZnMiniVecDraw::ClearCache() {
  mEntries.clear();
  mSpans.clear();
}

// Runs the program: every operand is checked against `length`; a byte that is
// no command, or a command cut short, ends the glyph like command 8.
void TZnMiniVecDraw::Rasterise(const uint8_t* p, size_t length, int fx, int fy, std::vector<Span>* out) {
  mEdges.clear();
  mMinX = mMinY = 1e30f;
  mMaxX = mMaxY = -1e30f;
  mHasStrokes = false;
  SetColor(0, TColor(0, 0, 0, 0), 1.0f);
  // Font units to quarter pixels: slant, scale and rotation in one matrix.
  const float slant = mItalic ? 1.0f / 3.0f : 0.0f;
  mM[0] = mXScale * mCos;
  mM[1] = -mXScale * mCos * slant - mYScale * mSin;
  mM[2] = float(fx);
  mM[3] = mXScale * mSin;
  mM[4] = -mXScale * mSin * slant + mYScale * mCos;
  mM[5] = float(fy);
  for (float m : mM)
    if (!(std::fabs(m) < 1e30f)) return;
  int layer = 2, colourBase = 0, colours = 0, fill1 = 0, fill2 = 0;
  float cx = 0, cy = 0;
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
    } else if ((cmd == 4 || cmd == 5) && has(5)) {
      const float x = coord(1), y = coord(3);
      if (cmd == 5) AddPiece(cx, cy, x, y, layer, fill1 ? fill1 : fill2);
      cx = x, cy = y;
      pc += 5;
    } else if (cmd == 6 && has(9)) {
      const float kx = coord(1), ky = coord(3), x = coord(5), y = coord(7);
      const int slot = fill1 ? fill1 : fill2;
      float lastX = cx, lastY = cy;
      for (int i = 1; i <= 3; ++i) {
        const float t = float(i) / 3.0f, u = 1.0f - t;
        const float px = i == 3 ? x : u * u * cx + 2 * u * t * kx + t * t * x;
        const float py = i == 3 ? y : u * u * cy + 2 * u * t * ky + t * t * y;
        AddPiece(lastX, lastY, px, py, layer, slot);
        lastX = px, lastY = py;
      }
      cx = x, cy = y;
      pc += 9;
    } else if (cmd == 7 && has(4)) {
      ++colours;
      if (colours < 254) SetColor(colours, TColor(p[pc + 1] / 255.0f, p[pc + 2] / 255.0f, p[pc + 3] / 255.0f, 1), 1);
      pc += 4;
    } else {
      break;
    }
  }
  Fill(out);
}

// One straight piece: the outline and bold strokes widen it into a hexagon on
// their own layers, then the piece itself is a fill edge of the glyph layer.
void TZnMiniVecDraw::AddPiece(float sx, float sy, float ex, float ey, int layer, int slot) {
  if ((mStroke[0] != 0.0f || mStroke[1] != 0.0f) && mXScale != 0.0f && mYScale != 0.0f) {
    const float lx = ex - sx, ly = ey - sy;
    const float len = std::sqrt(lx * lx + ly * ly);
    if (len > 0.0f) {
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
  }
  float X0, Y0, X1, Y1;
  Place(sx, sy, &X0, &Y0);
  Place(ex, ey, &X1, &Y1);
  AddEdge(X0, Y0, X1, Y1, layer, slot);
}

// An edge in quarter pixels is kept by the quarter-pixel rows whose centres
// it crosses, within the clip.
void TZnMiniVecDraw::AddEdge(float X0, float Y0, float X1, float Y1, int layer, int value) {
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
  e.x = X0 + (float(r0) + 0.5f - Y0) * e.dx;
  e.layer = int16_t(std::min(layer, 30000));
  e.wind = wind;
  e.slot = uint8_t(value);
  mEdges.push_back(e);
  if (X0 < mMinX) mMinX = X0;
  if (X1 < mMinX) mMinX = X1;
  if (X0 > mMaxX) mMaxX = X0;
  if (X1 > mMaxX) mMaxX = X1;
}

// Fills the collected edges row by row (quarter-pixel rows, sampled at their
// centres) into the coverage cells, and turns every finished pixel row into
// spans.
void TZnMiniVecDraw::Fill(std::vector<Span>* out) {
  if (mEdges.empty()) return;
  const float lo = std::max(mMinX, float(-kClipQuarters)), hi = std::min(mMaxX, float(kClipQuarters));
  if (!(lo <= hi)) return;
  mCellBase = int(std::floor(lo / 4.0f)) - 1;
  mCellCount = int(std::floor(hi / 4.0f)) - mCellBase + 3;
  for (int i = 0; i < 4; ++i) {
    if (int(mCells[i].size()) < mCellCount) mCells[i].resize(size_t(mCellCount), 0);
    mTouched[i][0] = mCellCount;
    mTouched[i][1] = -1;
    mDirty[i] = false;
  }
  std::sort(mEdges.begin(), mEdges.end(), [](const Edge& a, const Edge& b) { return a.row0 < b.row0; });
  int maxLayer = 2, rowEnd = mEdges[0].row1;
  for (const Edge& e : mEdges) {
    maxLayer = std::max<int>(maxLayer, e.layer);
    rowEnd = std::max(rowEnd, e.row1);
  }
  mParity.assign(size_t(maxLayer) + 1, 0);
  mLayerSlot.assign(size_t(maxLayer) + 1, 0);
  const float qlo = float(mCellBase + 1) * 4.0f, qhi = float(mCellBase + mCellCount - 2) * 4.0f;
  mActive.clear();
  size_t next = 0;
  int nextEnd = rowEnd;  // the first row at which an active edge ends
  for (int r = mEdges[0].row0; r < rowEnd; ++r) {
    while (next < mEdges.size() && mEdges[next].row0 == r) {
      nextEnd = std::min(nextEnd, mEdges[next].row1);
      mActive.push_back(mEdges[next++]);
    }
    if (r >= nextEnd) {
      mActive.erase(std::remove_if(mActive.begin(), mActive.end(), [r](const Edge& e) { return e.row1 <= r; }),
                    mActive.end());
      nextEnd = rowEnd;
      for (const Edge& e : mActive) nextEnd = std::min(nextEnd, e.row1);
    }
    if (mActive.empty()) {
      if (next == mEdges.size()) break;
      EmitRow(r >> 2, out);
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
    if (!mHasStrokes && maxLayer == 2) {
      // One glyph layer and no strokes: inside between each odd and even crossing.
      for (size_t i = 0; i + 1 < mActive.size(); i += 2)
        Cover(RowOfSlot(mActive[i].slot), mActive[i].x, mActive[i + 1].x, qlo, qhi);
    } else {
      Walk(qlo, qhi);
    }
    for (Edge& e : mActive) e.x += e.dx;
    if (((r + 1) & 3) == 0) EmitRow(r >> 2, out);
  }
  EmitRow((rowEnd - 1) >> 2, out);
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
  // Held inside the cells; a position that is not a number counts as the left end.
  auto hold = [qlo, qhi](float x) { return x > qlo ? (x < qhi ? x : qhi) : qlo; };
  const int qa = FloorInt(hold(xa) + 0.5f) - base;
  const int qb = FloorInt(hold(xb) + 0.5f) - base;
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

// Turns the dirty cell rows of one pixel row into spans of one level each
// (outline first, glyph fill last) and clears the cells.
void TZnMiniVecDraw::EmitRow(int pixelRow, std::vector<Span>* out) {
  for (int row = 0; row < 4; ++row) {
    if (!mDirty[row]) continue;
    int16_t* c = mCells[row].data();
    int sum = 0, runStart = 0, runLevel = 0;
    const int last = mTouched[row][1];
    auto emit = [&](int k0, int k1, int level) {
      const Span s{int16_t(k0 + mCellBase), int16_t(k1 + mCellBase), int16_t(pixelRow), uint8_t(level),
                   uint8_t(row)};
      if (out) out->push_back(s);
      OutputSpan(mPenX + s.x0, mPenX + s.x1, mPenY + s.y, mRows[row][level - 1]);
    };
    for (int k = mTouched[row][0]; k <= last; ++k) {
      sum += c[k];
      c[k] = 0;
      const int level = std::clamp(sum, 0, 16);
      if (level == runLevel) continue;
      if (runLevel > 0) emit(runStart, k, runLevel);
      runStart = k;
      runLevel = level;
    }
    if (runLevel > 0) emit(runStart, last + 1, runLevel);
    mDirty[row] = false;
    mTouched[row][0] = mCellCount;
    mTouched[row][1] = -1;
  }
}

// ---------------------------------------------------------------------------
// Calibration

bool TZnMiniVecDraw::InitTexture() {
  TRenderer* renderer = TRenderer::Instance();
  TPlatformData* display = renderer->GetPlatformData();
  if (!display || !display->HasDevice()) return false;
  const std::shared_ptr<TTexture> strip = TTexture::Create(800, 512, true);
  if (!strip) return false;
  constexpr uint32_t kWhite = 0xFFFFFFFFu;
  auto clearStrip = [&]() {
    uint32_t* pixels = nullptr;
    int pitch = 0;
    if (!strip->Lock(&pixels, &pitch)) return false;
    const int width = std::min<int>(800, int(strip->GetSurface()->Width()));
    for (int y = 0; y < 4; ++y) std::fill_n(pixels + size_t(y) * size_t(pitch), size_t(width), 0u);
    strip->Unlock();
    return true;
  };
  const int savedFlag = mRenderFlag;
  mRenderFlag = 0;
  bool done = false, ran = false;
  while (!done) {
    if (!clearStrip() || !renderer->BeginRenderToTexture(strip, 2)) break;
    {
      TScoped2d scope(renderer->Begin2d());
      BeginText(0, 0, nullptr);
      for (int h = 0; h < 128; ++h) {
        SetSpanOffsets(float((h / 8) % 4) * 0.25f - 1.0f, float(h % 8) * 0.25f - 1.0f, float(h / 32) * 0.25f);
        const int x = 6 * h + 1;
        OutputSpan(x, x + 1, 1, kWhite);
        OutputSpan(x + 1, x + 2, 2, kWhite);
        Flush();
      }
      Finish();
    }
    renderer->EndRenderToTexture();
    uint32_t* pixels = nullptr;
    int pitch = 0;
    if (!strip->Lock(&pixels, &pitch)) break;
    ran = true;
    auto value = [&](int x, int y) { return int((pixels[size_t(y) * size_t(pitch) + size_t(x)] >> 16) & 0xFF); };
    int best = -1, bestScore = -1, misses = 0;
    for (int h = 0; h < 128; ++h) {
      const int x = 6 * h + 1;
      const int first = value(x, 1), second = value(x + 1, 2);
      const int around[6] = {value(x - 1, 1), value(x + 1, 1), value(x, 0),
                             value(x + 1, 3), value(x, 2),     value(x + 2, 2)};
      int lit = (first > 0) + (second > 0);
      for (int v : around) lit += v > 0;
      if (lit == 0) ++misses;
      if (first > 0 && second > 0 && lit == 2 && first + second > bestScore) {
        best = h;
        bestScore = first + second;
      }
    }
    strip->Unlock();
    if (best >= 0) {
      SetSpanOffsets(float((best / 8) % 4) * 0.25f - 1.0f, float(best % 8) * 0.25f - 1.0f, float(best / 32) * 0.25f);
      done = true;
    } else {
      SetSpanOffsets(-0.75f, -0.75f, 0.25f);
      if (misses > 75 && mBatchCapacity != 64) {
        mBatchCapacity = 64;
      } else {
        done = true;
      }
    }
  }
  clearStrip();
  mRenderFlag = savedFlag;
  return ran;
}
