// TZnMiniVecDraw: the engine's anti-aliasing scan converter for vector glyphs.
//
// A glyph program (see TVecFont) is turned into edges in quarter pixels, the
// edges are filled row by row with 4 x 4 samples per pixel (even-odd per glyph
// layer; the outline and bold strokes by non-zero winding), and coverage
// becomes horizontal spans of one level each. The spans go either to the
// screen as batched line primitives through the renderer, or straight into the
// pixels of a locked texture. Each distinct glyph image (same program, same
// quarter-pixel phase, same transform) is converted once and then replayed
// from the span cache; the cache is bounded and starts afresh when full.
//
// A converted glyph is kept as coverage runs (platform/gfx/CoverageRuns.h):
// per pixel row and colour row, the levels of the pixels it touches. A
// texture target takes the runs as they are; the screen takes each stretch
// of one level as a span, which the display device draws straight from the
// runs where it can (gfx::GfxDevice::DrawCoverage), the same pixels as the
// line primitives would give.
//
// Colour slots: slot 255 paints the outline stroke, 254 the bold stroke, the
// glyph layers their fill slot (fonts use slot 1). Each slot maps to one of
// four coverage rows (255 -> 0, 254 -> 1, 1 -> 3, every other -> 2), and a
// span's colour is its row's entry for its coverage level.
//
// One object, owned by the platform object (made with the first display mode,
// deleted at shutdown); Instance() answers it while it lives. Main thread only.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/TColor.h"
#include "engine/core/TVertexArray.h"
#include "platform/gfx/CoverageRuns.h"
#include "platform/gfx/GfxDevice.h"

class TRenderer;
class TTexture;

class TZnMiniVecDraw {
 public:
  // What the cache may hold before it starts afresh: bytes of coverage runs
  // (its store never takes more), runs, and glyphs (its table takes at most
  // two slots of 64 bytes each).
  static constexpr size_t kMaxCacheBytes = size_t(8) << 20;
  static constexpr size_t kMaxCachedSpans = size_t(1) << 20;
  static constexpr size_t kMaxCachedGlyphs = size_t(1) << 15;
  // A glyph is clipped to this many pixels around its pen position.
  static constexpr int kClipPixels = 2048;

  TZnMiniVecDraw();
  virtual ~TZnMiniVecDraw();
  TZnMiniVecDraw(const TZnMiniVecDraw&) = delete;
  TZnMiniVecDraw& operator=(const TZnMiniVecDraw&) = delete;

  // The living renderer, or null.
  static TZnMiniVecDraw* Instance();

  // Fills the slot's coverage row: entry k has the colour with alpha
  // (16 (k + 1), or 255 from k = 16) x A / 256, A = colour alpha x alpha.
  void SetColor(int slot, const TColor& colour, float alpha);

  // The transform of the glyphs drawn next: scales from font units to quarter
  // pixels, the outline (0) and bold (1) stroke widths in pixels, the slant
  // and the rotation.
  void SetScale(float xScale, float yScale) { mXScale = xScale, mYScale = yScale; }
  void SetStrokes(float outline, float bold) { mStroke[0] = outline, mStroke[1] = bold; }
  void SetItalic(bool italic) { mItalic = italic; }
  void SetRotation(float cosine, float sine) { mCos = cosine, mSin = sine; }
  // 0 blends into a texture target, 1 copies; on the screen 1 draws the
  // spans whose colour has no alpha too.
  void SetRenderFlag(int flag);

  // Sets the pen origin (pixels) and the output: the screen for a null target
  // (the renderer's texture is cleared), else the texture, locked for pixel
  // writes. The previous output is finished first. False when a texture
  // cannot be locked (nothing is drawn then).
  bool BeginText(float x, float y, const std::shared_ptr<TTexture>& target);
  // The same with caller-owned ARGB pixels (`pitch` in pixels) as the target.
  bool BeginPixels(float x, float y, uint32_t* pixels, int width, int height, int pitch);
  // Draws one glyph program of at most `length` bytes at the pen origin plus
  // (x, y) quarter pixels. `cached` false for programs built on the fly
  // (their address says nothing about their content).
  void DrawGlyph(const uint8_t* program, size_t length, int x, int y, bool cached = true);
  // Sends the batched spans to the output.
  void Flush();
  // Flushes, unlocks a texture target, asks for a redraw and lets it go.
  void EndText();

  // Calibrates where line primitives must start and end so that a span lights
  // exactly its pixels on this display device. Needs a display; false when
  // the test could not run (the current offsets stay).
  bool InitTexture();
  // Forgets every cached glyph (fonts whose programs it points at are going);
  // the memory stays for the glyphs that follow.
  void ClearCache();

  // What the tests and the benchmark look at.
  struct Stats {
    uint64_t hits = 0;        // glyphs replayed from the cache
    uint64_t rasterised = 0;  // glyphs scan-converted
    uint64_t resets = 0;      // times the full cache started afresh
    uint64_t blended = 0;     // glyphs the screen took straight from their runs
    uint64_t lined = 0;       // glyphs the screen took as line primitives
  };
  const Stats& GetStats() const { return mStats; }
  // Coverage runs held (one per pixel row and colour of each glyph) and
  // their bytes.
  size_t CachedSpans() const { return mCachedRuns; }
  size_t CachedBytes() const { return mStore.size(); }
  size_t CachedGlyphs() const { return mEntryCount; }
  float SpanOffset(int which) const { return mOffsets[size_t(which)]; }
  int BatchCapacity() const { return mBatchCapacity; }
  void SetSpanOffsets(float startX, float endX, float y) {
    mOffsets = {startX, endX, y};
    mPaint.SetOffsets(startX, endX, y);
  }

 private:
  struct Edge {
    float x, dx;     // x at the current row's sample, step per row (quarter pixels)
    float start;     // x at the first row's sample
    int row0, row1;  // quarter-pixel rows covered, row1 exclusive
    int16_t layer;   // 0 outline stroke, 1 bold stroke, 2 and up glyph layers
    int8_t wind;     // stroke edges: +1 downward, -1 upward
    uint8_t slot;    // fill edges: the fill slot
  };
  // What makes a glyph image: the program's address, the transform (floats
  // by their bits) and the quarter-pixel phase, packed in five words.
  struct Key {
    uint64_t w[5];
    bool operator==(const Key& o) const {
      return ((w[0] ^ o.w[0]) | (w[1] ^ o.w[1]) | (w[2] ^ o.w[2]) | (w[3] ^ o.w[3]) | (w[4] ^ o.w[4])) == 0;
    }
  };
  // A cached glyph: its runs in the store. Free unless its generation is
  // the cache's.
  // Where a glyph's runs lie from the pen, their padding included (right
  // and bottom exclusive), and the pixels of the longest.
  struct Box {
    int left, top, right, bottom, widest;
  };
  struct Slot {
    Key key;
    uint32_t first, bytes;
    int16_t left, top, right, bottom;
    uint16_t widest;
    uint32_t generation;
  };
  static_assert(sizeof(Slot) <= 64);

  // Bits of quarter rows filled at once (the rest of a glyph follows in
  // further bands).
  static constexpr size_t kBandWords = size_t(1) << 13;

  static int RowOfSlot(int slot) { return slot == 255 ? 0 : slot == 254 ? 1 : slot == 1 ? 3 : 2; }

  void Finish();
  void Rasterise(const uint8_t* program, size_t length, int fx, int fy);
  bool StartGlyph(int fx, int fy);
  void RunProgram(const uint8_t* program, size_t length);
  void AddStrokes(float sx, float sy, float ex, float ey);
  void AddEdge(float X0, float Y0, float X1, float Y1, int layer, int value);
  void Place(float x, float y, float* X, float* Y) const {
    *X = mM[0] * x + mM[1] * y + mM[2];
    *Y = mM[3] * x + mM[4] * y + mM[5];
  }
  void Fill();
  void FillParity(int colourRow, float qlo, float qhi);
  void ResolveParity(int row, uint64_t* bits, int words, unsigned group, int colourRow, float qlo, float qhi);
  static int Crossing(const Edge& e, int row, float qlo, float qhi);
  void FillLayers(int maxLayer, float qlo, float qhi);
  void Walk(float qlo, float qhi);
  void Cover(int row, float xa, float xb, float qlo, float qhi);
  void EmitRow(int pixelRow);
  void OutputSpan(int x0, int x1, int y, uint32_t argb);
  void PaintLevels(int colourRow);
  void EndRun(int pixelRow, int colourRow, int base, int first, int last);
  void Draw(const uint8_t* runs, size_t bytes, const Box& box);
  Key MakeKey(const uint8_t* program, int fx, int fy) const;
  static size_t Hash(const Key& key);
  Slot* Find(const Key& key);
  void Store(const Key& key);
  void Insert(const Slot& slot);

  // Transform.
  float mXScale = 1.0f, mYScale = 1.0f;
  float mStroke[2] = {0.0f, 0.0f};
  bool mItalic = false;
  float mCos = 1.0f, mSin = 0.0f;
  int mRenderFlag = 0;

  // Coverage colours: four rows of 32 entries.
  uint32_t mRows[4][32] = {};

  // Pen origin in whole pixels and the quarter-pixel origin it came from.
  int mOriginQX = 0, mOriginQY = 0;
  int mPenX = 0, mPenY = 0;

  // Edges of the glyph being converted and its coverage cells.
  std::vector<Edge> mEdges;
  float mM[6] = {1, 0, 0, 0, 1, 0};  // font units to quarter pixels
  bool mHasStrokes = false;
  float mMinX = 0, mMaxX = 0;
  int mRowLo = 0, mRowHi = 0;  // quarter rows the edges cover, mRowHi exclusive
  int mMaxLayer = 2;
  unsigned mFillRows = 0;  // the coverage rows of the edges' slots, a bit each
  int mCellBase = 0, mCellCount = 0;
  std::vector<int16_t> mCells[4];
  int mTouched[4][2] = {};
  bool mDirty[4] = {};
  std::vector<uint64_t> mBits;      // a band of quarter rows, a bit per sample
  std::vector<int> mCrossings;      // edges starting less ending per quarter row of the band
  std::vector<Edge> mActive;        // the edges crossing the current row, by x
  std::vector<uint8_t> mParity;     // per glyph layer: inside or not
  std::vector<uint8_t> mLayerSlot;  // per glyph layer: the fill slot it paints
  std::vector<uint8_t> mRecording;  // the runs of the glyph being converted
  size_t mRecordingBytes = 0, mRecordingRuns = 0;
  Box mShape{};  // of the recording

  // Cache: open addressing over a power-of-two table, the runs of every
  // glyph one after another in the store.
  std::vector<Slot> mTable;
  uint32_t mGeneration = 1;
  size_t mEntryCount = 0;
  std::vector<uint8_t> mStore;
  size_t mCachedRuns = 0;

  // Output.
  std::shared_ptr<TTexture> mTarget;
  bool mToScreen = false;
  TRenderer* mScreen = nullptr;  // while drawing to the screen
  uint32_t* mPixels = nullptr;
  gfx::CoverageDrawer mDrawer = nullptr;  // for the target, when it was set
  int mTargetWidth = 0, mTargetHeight = 0, mTargetPitch = 0;
  std::array<TScreenVertex, 256> mBatch{};
  int mBatchCount = 0;
  int mBatchCapacity = 256;
  std::array<float, 3> mOffsets{0.25f, 0.25f, 0.25f};
  gfx::CoveragePaint mPaint;  // the spans' colours and offsets, for the device

  Stats mStats;
};
