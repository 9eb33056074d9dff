/*
 * Places vector glyphs on quarter pixels and draws their coverage runs to the screen or into ARGB
 * pixels, reusing runs it has converted before. A caller sets colours and transform, picks the
 * output with BeginText or BeginPixels, calls DrawGlyph per glyph and closes with EndText.
 * DrawGlyph looks the image up by key; on a miss Rasterise fills mRecording, Draw shows it and
 * Store copies it into the cache. Screen spans wait in mBatch until Flush, so they appear only
 * once the batch fills or the output ends. InitTexture measures the offsets that OutputSpan adds
 * to line ends.
 */
#include "ui/text/TZnMiniVecDraw.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/display/TDisplayHost.h"
#include "engine/display/TPlatformData.h"
#include "engine/render/TRenderer.h"
#include "engine/texture/TTexture.h"
#include "platform/gfx/CoverageRuns.h"

namespace {

TZnMiniVecDraw* gInstance = nullptr;

// The bound of 2^29 quarter pixels leaves a pen of at most 2^27 pixels either way, so adding a
// run's offset to it stays well inside an int.
int ClampQuarter(long long q) {
  return int(std::clamp<long long>(q, -(1LL << 29), 1LL << 29));
}

}  // namespace

TZnMiniVecDraw::TZnMiniVecDraw() {
  gInstance = this;
  mPaint.SetOffsets(mOffsets[0], mOffsets[1], mOffsets[2]);
  // These four slots map to rows 2, 3, 1 and 0, so every coverage row starts out white and mPaint
  // receives levels for each.
  for (int slot : {0, 1, 254, 255}) SetColor(slot, TColor(1, 1, 1, 1), 1.0f);
}

TZnMiniVecDraw::~TZnMiniVecDraw() {
  Finish();
  // A newer object may have taken over gInstance; only the current one clears it.
  if (gInstance == this) gInstance = nullptr;
}

TZnMiniVecDraw* TZnMiniVecDraw::Instance() {
  return gInstance;
}

// Cached runs hold levels and row numbers but no colours, so a new colour applies to glyphs
// already cached. Slots that share a row overwrite each other: setting slot 0 also changes slot 2.
void TZnMiniVecDraw::SetColor(int slot, const TColor& colour, float alpha) {
  if (slot < 0 || slot > 255) return;
  const float a = std::clamp(std::isfinite(alpha) ? alpha : 0.0f, 0.0f, 1.0f);
  const uint32_t top = uint32_t(float(ColorByte(colour.a)) * a);
  const uint32_t rgb = ColorByte(colour.r) << 16 | ColorByte(colour.g) << 8 | ColorByte(colour.b);
  uint32_t* row = mRows[RowOfSlot(slot)];
  for (uint32_t k = 0; k < 32; ++k) {
    // With colour alpha 1 and alpha 0.5, top is 127: entry 7 gets 128 * 127 / 256 = 63 and entry
    // 15 gets 256 * 127 / 256 = 127, the full alpha. Draw relies on entry 15 being the undiluted
    // colour.
    const uint32_t level = k < 16 ? 16 * (k + 1) : 255;
    row[k] = std::min<uint32_t>(level * top / 256, 255) << 24 | rgb;
  }
  PaintLevels(RowOfSlot(slot));
}

void TZnMiniVecDraw::SetRenderFlag(int flag) {
  if (flag == mRenderFlag) return;
  mRenderFlag = flag;
  // The flag decides which levels count as drawn, so the masks held by mPaint must be rebuilt for
  // all four rows.
  for (int row = 0; row < 4; ++row) PaintLevels(row);
}

// The levels of a coverage row as the screen's spans take them (see
// OutputSpan): a level whose colour has no alpha is drawn only by the
// render flag.
void TZnMiniVecDraw::PaintLevels(int colourRow) {
  const uint32_t* row = mRows[colourRow];
  uint32_t drawn = 0;
  // Bit n stands for level n, whose colour is entry n - 1; bit 0 stays clear because level 0 means
  // no coverage. With top = 10, level 1 rounds down to alpha 0 and is left out, while level 2 gets
  // alpha 1 and is kept.
  for (int level = 1; level <= 16; ++level)
    if ((row[level - 1] >> 24) != 0 || mRenderFlag != 0) drawn |= 1u << level;
  mPaint.SetLevels(colourRow, row, drawn);
}

// ---------------------------------------------------------------------------
// Output

bool TZnMiniVecDraw::BeginText(float x, float y, const std::shared_ptr<TTexture>& target) {
  // Naming the same texture again keeps it locked and only moves the origin, so several texts can
  // share one lock. A null target goes through Finish each time.
  if (!target || target != mTarget) {
    Finish();
    if (target) {
      uint32_t* pixels = nullptr;
      int pitch = 0;
      const auto& surface = target->GetSurface();
      // Finish has already cleared mPixels and mToScreen, so after this failure Draw finds no
      // output and does nothing.
      if (!surface || !target->Lock(&pixels, &pitch)) return false;
      mTarget = target;
      mPixels = pixels;
      mTargetWidth = int(surface->Width());
      mTargetHeight = int(surface->Height());
      mTargetPitch = pitch;
      mDrawer = gfx::CoverageDrawerInUse();
    } else {
      mToScreen = true;
      mScreen = TRenderer::Instance();
      mScreen->SetTexture(nullptr);
    }
  }
  // The origin is rounded to the nearest quarter pixel: x = 10.3 becomes 41, that is pixel 10 and
  // phase 1. NaN and infinity count as 0.
  mOriginQX = ClampQuarter(std::llround(std::isfinite(x) ? double(x) * 4.0 : 0.0));
  mOriginQY = ClampQuarter(std::llround(std::isfinite(y) ? double(y) * 4.0 : 0.0));
  return true;
}

bool TZnMiniVecDraw::BeginPixels(float x, float y, uint32_t* pixels, int width, int height, int pitch) {
  Finish();
  mPixels = pixels;
  // Null pixels or a negative size give an empty target. mTarget stays null here, so Finish
  // neither unlocks nor asks for a redraw for pixels the caller owns.
  mTargetWidth = pixels ? std::max(width, 0) : 0;
  mTargetHeight = pixels ? std::max(height, 0) : 0;
  mTargetPitch = pitch;
  mDrawer = gfx::CoverageDrawerInUse();
  mOriginQX = ClampQuarter(std::llround(std::isfinite(x) ? double(x) * 4.0 : 0.0));
  mOriginQY = ClampQuarter(std::llround(std::isfinite(y) ? double(y) * 4.0 : 0.0));
  return pixels != nullptr;
}

// Ends the current output: batched lines are drawn, a texture is unlocked.
void TZnMiniVecDraw::Finish() {
  // Must come before mToScreen is cleared, since Flush drops the batch when the output is not the
  // screen.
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

// One span as a line of two batched vertices.
void TZnMiniVecDraw::OutputSpan(int x0, int x1, int y, uint32_t argb) {
  if ((argb >> 24) == 0 && mRenderFlag == 0) return;
  // Both vertices of a line must land in the same batch. The capacity is even (256 or 64), so a
  // flush never splits a pair.
  if (mBatchCount + 2 > mBatchCapacity) Flush();
  const float fy = float(y) + mOffsets[2];
  mBatch[size_t(mBatchCount++)] = TScreenVertex{float(x0) + mOffsets[0], fy, 0.1f, 0.5f, argb, 0, 0, 0};
  mBatch[size_t(mBatchCount++)] = TScreenVertex{float(x1) + mOffsets[1], fy, 0.1f, 0.5f, argb, 0, 0, 0};
}

// Draws coverage runs at the pen: a texture takes them as they are, the
// screen each stretch of one level as a span.
void TZnMiniVecDraw::Draw(const uint8_t* runs, size_t bytes, const Box& box) {
  if (mPixels) {
    // Pixel targets get one full-strength colour per row, and the drawer applies the coverage
    // itself, unlike the screen path, which picks a ready-made entry per level.
    const uint32_t colours[4] = {mRows[0][15], mRows[1][15], mRows[2][15], mRows[3][15]};
    const gfx::CoverageTarget target{mPixels, mTargetWidth, mTargetHeight, mTargetPitch, mRenderFlag == 1};
    const gfx::CoverageShape shape{runs, bytes, box.left, box.top, box.right, box.bottom, box.widest};
    mDrawer(target, shape, mPenX, mPenY, colours);
    return;
  }
  if (!mToScreen) return;
  // Spans already batched go first, so the device's way is taken only while
  // none wait.
  if (mBatchCount == 0 && mScreen->IsIn2d() &&
      mScreen->GetPlatformData()->DrawCoverage(
          gfx::CoverageShape{runs, bytes, box.left, box.top, box.right, box.bottom, box.widest}, mPenX, mPenY,
          mPaint)) {
    ++mStats.blended;
    return;
  }
  ++mStats.lined;
  for (const uint8_t* p = runs; p < runs + bytes;) {
    gfx::CoverageRun run;
    // Runs are packed in a byte buffer, so the header is copied out rather than read through a
    // cast pointer. Its n level bytes follow, and CoverageRunBytes gives the step to the next run.
    std::memcpy(&run, p, sizeof run);
    const uint8_t* levels = p + sizeof run;
    p += gfx::CoverageRunBytes(run.n);
    const int x = mPenX + run.x, y = mPenY + run.y;
    for (int k = 0; k < run.n;) {
      const int level = levels[k], start = k;
      while (k < run.n && levels[k] == level) ++k;
      // Levels 0, 16, 16, 4 give a span over pixels 1 to 2 with entry 15 and one over pixel 3 with
      // entry 3. Level 0 must be skipped, as it would index entry -1.
      if (level != 0) OutputSpan(x + start, x + k, y, mRows[run.colour][level - 1]);
    }
  }
}

// ---------------------------------------------------------------------------
// Glyphs

void TZnMiniVecDraw::DrawGlyph(const uint8_t* program, size_t length, int x, int y, bool cached) {
  if (!program || length == 0) return;
  const int qx = ClampQuarter(static_cast<long long>(mOriginQX) + x);
  const int qy = ClampQuarter(static_cast<long long>(mOriginQY) + y);
  // The shift rounds toward minus infinity and the mask gives the matching phase, also left of
  // zero: qx = -1 is pixel -1 with phase 3, since -4 + 3 = -1. The phase belongs to the image and
  // so to the key; the whole pixel is only where it is drawn.
  mPenX = qx >> 2;
  mPenY = qy >> 2;
  const int fx = qx & 3, fy = qy & 3;
  if (!cached) {
    ++mStats.rasterised;
    Rasterise(program, length, fx, fy);
    Draw(mRecording.data(), mRecordingBytes, mShape);
    return;
  }
  const Key key = MakeKey(program, fx, fy);
  if (const Slot* hit = Find(key)) {
    ++mStats.hits;
    Draw(mStore.data() + hit->first, hit->bytes,
         Box{hit->left, hit->top, hit->right, hit->bottom, hit->widest});
    return;
  }
  ++mStats.rasterised;
  Rasterise(program, length, fx, fy);
  Draw(mRecording.data(), mRecordingBytes, mShape);
  // Store reads mRecording and mShape, so no other glyph may be converted between Rasterise and
  // this call.
  Store(key);
}

// ---------------------------------------------------------------------------
// Cache

namespace {

uint64_t Bits(float a, float b) {
  uint32_t x, y;
  std::memcpy(&x, &a, 4);
  std::memcpy(&y, &b, 4);
  return uint64_t(x) | uint64_t(y) << 32;
}

}  // namespace

// Built in registers: a key stored field by field and read back as words
// would wait for the stores.
TZnMiniVecDraw::Key TZnMiniVecDraw::MakeKey(const uint8_t* program, int fx, int fy) const {
  // Everything that changes the shape must be in here, or a stale image would be replayed. Colours
  // and the render flag are absent because they are applied when the runs are drawn. Phases are 0
  // to 3, so the fields of the last word do not overlap.
  return Key{{uint64_t(reinterpret_cast<uintptr_t>(program)), Bits(mXScale, mYScale),
              Bits(mStroke[0], mStroke[1]), Bits(mCos, mSin),
              uint64_t(fx) | uint64_t(fy) << 8 | uint64_t(mItalic) << 16}};
}

// Independent products, so that a probe does not wait on a chain of them.
size_t TZnMiniVecDraw::Hash(const Key& k) {
  const uint64_t h = (k.w[0] * 0x9E3779B97F4A7C15ull) ^ (k.w[1] * 0xC2B2AE3D27D4EB4Full) ^
                     (k.w[2] * 0x165667B19E3779F9ull) ^ ((k.w[3] ^ k.w[4] << 1) * 0xD6E8FEB86659FD93ull);
  // The low bits of a product depend only on the low bits of its factors, so the better mixed
  // upper half is used for the table index.
  return size_t(h >> 32);
}

// The slot holding `key`, or null.
TZnMiniVecDraw::Slot* TZnMiniVecDraw::Find(const Key& key) {
  if (mTable.empty()) return nullptr;
  const size_t mask = mTable.size() - 1;
  // The probe ends because Store keeps the table at most half full, which leaves a free slot to
  // stop at. Entries are never removed singly, so a free slot proves the key is absent.
  for (size_t i = Hash(key) & mask;; i = (i + 1) & mask) {
    Slot& slot = mTable[i];
    if (slot.generation != mGeneration) return nullptr;
    if (slot.key == key) return &slot;
  }
}

// Keeps the glyph just converted, first starting afresh when the cache would
// grow past its bounds.
void TZnMiniVecDraw::Store(const Key& key) {
  // A glyph too big for an empty cache is not kept; without this test it would throw out
  // everything else and still not fit.
  if (mRecordingBytes > kMaxCacheBytes || mRecordingRuns > kMaxCachedSpans) return;
  if (mStore.size() + mRecordingBytes > kMaxCacheBytes || mCachedRuns + mRecordingRuns > kMaxCachedSpans ||
      mEntryCount + 1 > kMaxCachedGlyphs) {
    ClearCache();
    ++mStats.resets;
  }
  // A table of 64 takes 32 glyphs; the 33rd makes 66 > 64 and doubles it to 128. The size stays a
  // power of two, as the probe masks need.
  if (2 * (mEntryCount + 1) > mTable.size()) {
    // Doubled, the table takes every glyph again.
    std::vector<Slot> old(std::max<size_t>(2 * mTable.size(), 64));
    old.swap(mTable);
    const uint32_t generation = mGeneration;
    // New slots are zeroed, and generation 0 means free, so counting restarts at 1. Only slots of
    // the saved generation are carried over; the others were already forgotten.
    mGeneration = 1;
    mEntryCount = 0;
    for (const Slot& s : old)
      if (s.generation == generation) Insert(s);
  }
  Slot slot;
  slot.key = key;
  // An offset rather than a pointer, so it stays right when the store moves to a larger block.
  slot.first = uint32_t(mStore.size());
  slot.bytes = uint32_t(mRecordingBytes);
  slot.left = int16_t(mShape.left), slot.top = int16_t(mShape.top);
  slot.right = int16_t(mShape.right), slot.bottom = int16_t(mShape.bottom);
  slot.widest = uint16_t(mShape.widest);
  // The store grows by doubling, but never past its bound.
  const size_t needed = mStore.size() + mRecordingBytes;
  if (mStore.capacity() < needed)
    mStore.reserve(std::min(kMaxCacheBytes, std::max(2 * mStore.capacity(), needed)));
  // mRecording may be longer than the current glyph, so only its first mRecordingBytes are copied.
  mStore.insert(mStore.end(), mRecording.begin(), mRecording.begin() + std::ptrdiff_t(mRecordingBytes));
  mCachedRuns += mRecordingRuns;
  Insert(slot);
}

void TZnMiniVecDraw::Insert(const Slot& slot) {
  const size_t mask = mTable.size() - 1;
  size_t i = Hash(slot.key) & mask;
  while (mTable[i].generation == mGeneration) i = (i + 1) & mask;
  mTable[i] = slot;
  mTable[i].generation = mGeneration;
  ++mEntryCount;
}

void TZnMiniVecDraw::ClearCache() {
  // Slots of an older generation are free: no pass over the table.
  if (++mGeneration == 0) {
    // When the counter wraps to 0, old slots could match a later generation again, so this once
    // they are all marked free by hand.
    for (Slot& s : mTable) s.generation = 0;
    mGeneration = 1;
  }
  mEntryCount = 0;
  mStore.clear();
  mCachedRuns = 0;
}

// ---------------------------------------------------------------------------
// Scan conversion: TZnMiniVecDrawScan.cpp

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
  // Set directly, without PaintLevels: the saved value is restored at the end, so the masks in
  // mPaint still match it.
  mRenderFlag = 0;
  bool done = false, ran = false;
  while (!done) {
    if (!clearStrip() || !renderer->BeginRenderToTexture(strip, 2)) break;
    {
      TScoped2d scope(renderer->Begin2d());
      BeginText(0, 0, nullptr);
      for (int h = 0; h < 128; ++h) {
        // The 128 candidates combine 4 start offsets (-1 to -0.25), 8 end offsets (-1 to 0.75) and
        // 4 row offsets (0 to 0.75). For h = 42 they are -0.75, -0.5 and 0.25.
        SetSpanOffsets(float((h / 8) % 4) * 0.25f - 1.0f, float(h % 8) * 0.25f - 1.0f, float(h / 32) * 0.25f);
        // Each candidate has its own 6 columns, so its two diagonal pixels and their neighbours
        // stay apart from the next one's. The last uses columns up to 765, inside the strip's 800.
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
    auto value = [&](int x, int y) {
      return int((pixels[size_t(y) * size_t(pitch) + size_t(x)] >> 16) & 0xFF);
    };
    int best = -1, bestScore = -1, misses = 0;
    for (int h = 0; h < 128; ++h) {
      const int x = 6 * h + 1;
      const int first = value(x, 1), second = value(x + 1, 2);
      const int around[6] = {value(x - 1, 1), value(x + 1, 1), value(x, 0),
                             value(x + 1, 3), value(x, 2),     value(x + 2, 2)};
      int lit = (first > 0) + (second > 0);
      for (int v : around) lit += v > 0;
      if (lit == 0) ++misses;
      // A candidate qualifies only if both its pixels are lit and none of the six neighbours is.
      // The brightest pair wins, and the first one on a tie.
      if (first > 0 && second > 0 && lit == 2 && first + second > bestScore) {
        best = h;
        bestScore = first + second;
      }
    }
    strip->Unlock();
    if (best >= 0) {
      SetSpanOffsets(float((best / 8) % 4) * 0.25f - 1.0f, float(best % 8) * 0.25f - 1.0f,
                     float(best / 32) * 0.25f);
      done = true;
    } else {
      SetSpanOffsets(-0.75f, -0.75f, 0.25f);
      // When more than 75 candidates lit nothing, the test runs again with the smaller batch. The
      // capacity is then 64, so a second failure ends the loop with the fallback offsets, which
      // are those of candidate 41.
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
