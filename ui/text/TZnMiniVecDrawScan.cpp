// The scan converter proper: a glyph program becomes edges in quarter pixels,
// the edges are filled row by row into coverage cells, and every finished
// pixel row of cells becomes coverage runs in mRecording.
#include <algorithm>
#include <cmath>
#include <cstring>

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
  return x > qlo ? (x < qhi ? x : qhi) : qlo;
}

}  // namespace

// Runs the program: every operand is checked against `length`; a byte that is
// no command, or a command cut short, ends the glyph like command 8.
void TZnMiniVecDraw::Rasterise(const uint8_t* p, size_t length, int fx, int fy) {
  mEdges.clear();
  mRecording.clear();
  mRecordingRuns = 0;
  mMinX = 1e30f;
  mMaxX = -1e30f;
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
      if (colours < 254)
        SetColor(colours, TColor(p[pc + 1] / 255.0f, p[pc + 2] / 255.0f, p[pc + 3] / 255.0f, 1), 1);
      pc += 4;
    } else {
      break;
    }
  }
  Fill();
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
        const float hx[6] = {sx + dy * ox, sx - dx * ox, sx - dy * ox,
                             ex - dy * ox, ex + dx * ox, ex + dy * ox};
        const float hy[6] = {sy - dx * oy, sy - dy * oy, sy + dx * oy,
                             ey + dx * oy, ey + dy * oy, ey - dx * oy};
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
// runs.
void TZnMiniVecDraw::Fill() {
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
  int maxLayer = 2;
  for (const Edge& e : mEdges) maxLayer = std::max<int>(maxLayer, e.layer);
  const float qlo = float(mCellBase + 1) * 4.0f, qhi = float(mCellBase + mCellCount - 2) * 4.0f;
  mParity.assign(size_t(maxLayer) + 1, 0);
  mLayerSlot.assign(size_t(maxLayer) + 1, 0);
  // One glyph layer and no strokes: inside between each odd and even crossing.
  const bool pairs = !mHasStrokes && maxLayer == 2;
  int rowEnd = mEdges[0].row1;
  for (const Edge& e : mEdges) rowEnd = std::max(rowEnd, e.row1);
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
    if (pairs) {
      for (size_t i = 0; i + 1 < mActive.size(); i += 2)
        Cover(RowOfSlot(mActive[i].slot), mActive[i].x, mActive[i + 1].x, qlo, qhi);
    } else {
      Walk(qlo, qhi);
    }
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
    const int first = mTouched[row][0], last = mTouched[row][1];
    mDirty[row] = false;
    mTouched[row][0] = mCellCount;
    mTouched[row][1] = -1;
    // The levels go straight after a header; the run is cut to its ink or
    // taken back when it has none.
    const size_t at = mRecording.size();
    mRecording.resize(at + gfx::CoverageRunBytes(size_t(last - first + 1)));
    uint8_t* levels = mRecording.data() + at + sizeof(gfx::CoverageRun);
    int sum = 0, lo = -1, hi = -1;
    for (int k = first; k <= last; ++k) {
      sum += c[k];
      c[k] = 0;
      const int level = std::clamp(sum, 0, 16);
      levels[k - first] = uint8_t(level);
      if (level != 0) {
        if (lo < 0) lo = k - first;
        hi = k - first;
      }
    }
    if (lo < 0) {
      mRecording.resize(at);
      continue;
    }
    const int n = hi - lo + 1;
    if (lo > 0) std::memmove(levels, levels + lo, size_t(n));
    mRecording.resize(at + gfx::CoverageRunBytes(size_t(n)));
    std::memset(levels + n, 0, gfx::CoverageRunBytes(size_t(n)) - sizeof(gfx::CoverageRun) - size_t(n));
    const gfx::CoverageRun run{int16_t(pixelRow), int16_t(first + lo + mCellBase), uint16_t(n), uint8_t(row),
                               0};
    std::memcpy(mRecording.data() + at, &run, sizeof run);
    ++mRecordingRuns;
  }
}
