// TVecFont: one vector font loaded from the bytes of an MVC4 file.
//
// File layout (little-endian): "MVC4", a 16-bit glyph count, six bytes the
// loader ignores, then one 18-byte record per glyph sorted by code point
// (code u32, xMin, xMax, yMin, yMax, advance s16, program offset u32), then the
// glyph programs. Lengths are in 1/128 font units; y grows downward.
//
// The file is outside input: the loader checks the record table and every
// program offset against the file size and, on any fault, keeps an empty font
// (every lookup fails) and logs one line. Programs are only ever read through
// Program()/ProgramSize(), which bound them by the end of the file.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class TVecFont {
 public:
  static constexpr int kHeaderSize = 12;
  static constexpr int kRecordSize = 18;

  // Takes the file bytes.
  explicit TVecFont(std::vector<uint8_t> bytes);
  TVecFont(const TVecFont&) = delete;
  TVecFont& operator=(const TVecFont&) = delete;

  int Count() const { return mCount; }
  uint32_t Code(int index) const { return InRange(index) ? mCodes[size_t(index)] : 0; }
  // The glyph index of a code point, or -1.
  int FindGlyph(uint32_t code) const;
  // The code point drawn in place of a character no font has.
  static constexpr uint32_t kReplacementCode = 0xFFFD;
  // The glyph drawn for a code point: its own, else (for all but control
  // characters) the replacement character's, else -1.
  int ShownGlyph(uint32_t code) const {
    const int glyph = FindGlyph(code);
    return glyph >= 0 || code < 32 ? glyph : FindGlyph(kReplacementCode);
  }
  // Font units (file value / 128); 0 outside the glyphs.
  float Advance(int index) const;
  float XMin(int index) const;
  float XMax(int index) const;
  float YMin(int index) const;
  float YMax(int index) const;
  // The vertical squeeze that fits a tall glyph into the line box; 1 outside.
  float FitFactor(int index) const { return InRange(index) ? mFitFactors[size_t(index)] : 1.0f; }
  // The glyph's program, or null outside; the program may run at most
  // ProgramSize(index) bytes (to the end of the file).
  const uint8_t* Program(int index) const;
  size_t ProgramSize(int index) const;

  // The line box in font units: ascent + descent is 80 % of a line; the top
  // margin adds 15 % and the bottom margin 5 %. Ascent + descent is never 0.
  float Ascent() const { return mAscent; }
  float Descent() const { return mDescent; }
  float BodyFraction() const { return 0.8f; }
  float Margin(bool top) const { return (mAscent + mDescent) * (top ? 0.1875f : 0.0625f); }

  bool boldFlag = false;
  float boldWeight = 1.0f;

 private:
  bool InRange(int index) const { return index >= 0 && index < mCount; }
  int16_t Field(int index, int offset) const;
  bool Validate() const;
  void ComputeLineBox();

  std::vector<uint8_t> mData;
  int mCount = 0;
  std::vector<uint32_t> mCodes;
  std::vector<float> mFitFactors;
  float mAscent = 0.0f;
  float mDescent = 0.0f;
};
