#include "ui/text/TVecFont.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/core/Log.h"

namespace {

uint32_t ReadU32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

}  // namespace

TVecFont::TVecFont(std::vector<uint8_t> bytes) : mData(std::move(bytes)) {
  if (mData.size() < 4 || std::memcmp(mData.data(), "MVC4", 4) != 0) {
    // A file of another kind (or none at all) is an empty font, as documented,
    // and keeps none of the bytes.
    std::vector<uint8_t>().swap(mData);
    ComputeLineBox();
    return;
  }
  if (!Validate()) {
    LogMessage("Damaged font file (%zu bytes): loaded as an empty font.", mData.size());
    std::vector<uint8_t>().swap(mData);
    ComputeLineBox();
    return;
  }
  mCount = mData[4] | mData[5] << 8;
  mCodes.resize(size_t(mCount));
  for (int i = 0; i < mCount; ++i) mCodes[size_t(i)] = ReadU32(&mData[size_t(kHeaderSize + kRecordSize * i)]);
  ComputeLineBox();
}

// The record table lies inside the file and every program starts after it and
// before the end.
bool TVecFont::Validate() const {
  if (mData.size() < size_t(kHeaderSize)) return false;
  const size_t count = mData[4] | mData[5] << 8;
  const size_t programs = kHeaderSize + kRecordSize * count;
  if (programs > mData.size()) return false;
  for (size_t i = 0; i < count; ++i) {
    const uint32_t offset = ReadU32(&mData[kHeaderSize + kRecordSize * i + 14]);
    if (offset < programs || offset >= mData.size()) return false;
  }
  return true;
}

int16_t TVecFont::Field(int index, int offset) const {
  const uint8_t* p = &mData[size_t(kHeaderSize + kRecordSize * index + offset)];
  return int16_t(uint16_t(p[0] | p[1] << 8));
}

int TVecFont::FindGlyph(uint32_t code) const {
  const auto it = std::lower_bound(mCodes.begin(), mCodes.end(), code);
  return it != mCodes.end() && *it == code ? int(it - mCodes.begin()) : -1;
}

float TVecFont::XMin(int index) const { return InRange(index) ? Field(index, 4) / 128.0f : 0.0f; }
float TVecFont::XMax(int index) const { return InRange(index) ? Field(index, 6) / 128.0f : 0.0f; }
float TVecFont::YMin(int index) const { return InRange(index) ? Field(index, 8) / 128.0f : 0.0f; }
float TVecFont::YMax(int index) const { return InRange(index) ? Field(index, 10) / 128.0f : 0.0f; }
float TVecFont::Advance(int index) const { return InRange(index) ? Field(index, 12) / 128.0f : 0.0f; }

const uint8_t* TVecFont::Program(int index) const {
  if (!InRange(index)) return nullptr;
  return &mData[ReadU32(&mData[size_t(kHeaderSize + kRecordSize * index + 14)])];
}

size_t TVecFont::ProgramSize(int index) const {
  if (!InRange(index)) return 0;
  return mData.size() - ReadU32(&mData[size_t(kHeaderSize + kRecordSize * index + 14)]);
}

// Ascent from the top of 'W', descent from the deepest ASCII glyph but '_'.
// A font without 'W' takes the tallest ASCII glyph instead, and a box that
// still has no height gets one font unit, so that no scale divides by zero.
void TVecFont::ComputeLineBox() {
  const int w = FindGlyph('W');
  mAscent = w >= 0 ? -YMin(w) : 0.0f;
  mDescent = 0.0f;
  float tallest = 0.0f;
  for (int i = 0; i < mCount; ++i) {
    if (mCodes[size_t(i)] > 127) continue;
    tallest = std::max(tallest, -YMin(i));
    if (mCodes[size_t(i)] != '_') mDescent = std::max(mDescent, YMax(i));
  }
  if (w < 0) mAscent = tallest;
  mAscent = std::max(mAscent, 0.0f);
  if (!(mAscent + mDescent > 0.0f) || !std::isfinite(mAscent + mDescent)) {
    mAscent = 1.0f;
    mDescent = std::max(mDescent, 0.0f);
  }
  const float top = mAscent + Margin(true), bottom = mDescent + Margin(false);
  mFitFactors.assign(size_t(mCount), 1.0f);
  for (int i = 0; i < mCount; ++i) {
    const float up = -YMin(i) / top, down = YMax(i) / bottom;
    if (up > 1.0f || down > 1.0f) mFitFactors[size_t(i)] = 1.0f / std::max(up, down);
  }
}
