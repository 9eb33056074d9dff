// TTextLayout: a UTF-8 text with markup, laid out into lines of runs (one
// style each) against a box, and drawn with the vector fonts.
//
// Units: layout positions are quarter pixels (4 to a pixel); font metrics are
// font units; a run's scale turns font units into quarter pixels. Every setter
// that changes something lays the text out again at once; drawing and the hit
// tests only read the kept lines.
//
// Alignment flags: 1 centre, 2 right (neither: left), 4 middle, 8 bottom
// (neither: top). Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/TColor.h"
#include "engine/core/TRect.h"
#include "engine/core/TString.h"

class TTexture;
class TVecFont;
struct TMarkupTag;

// A stretch of text in one style.
struct TTextRun {
  TVecFont* font = nullptr;       // the font the run draws with
  float scale = 0.0f;             // quarter pixels per font unit
  int size = 0;                   // pixels; 0 when the run holds nothing
  int ascent = 0;                 // quarter pixels; 0 when the run holds nothing
  TVecFont* styleFont = nullptr;  // the style's font while the run draws with the default font
  TColor colour;
  bool bold = false, italic = false, underline = false, cursor = false;
  int first = 0, last = -1;  // byte indices of the run's text, last inclusive
  int xStart = 0, xEnd = 0;  // pixels from the line start
  TString linkId;
  TColor linkColour;
  float outlineWidth = 0.0f;
  TColor outlineColour;
  int tab = 0;  // quarter pixels; the pen jumps there after the run
};

struct TTextLine {
  int height = 0;       // pixels
  int ascent = 0;       // quarter pixels from the top to the baseline
  int x = 0;            // pixels
  float xShift = 0.0f;  // pixels
  std::vector<TTextRun> runs;
};

struct TTextStyle {
  TString face;
  int size = 0;
  TColor colour;
};

struct TTextMarkupState {
  static constexpr int kDepth = 32;
  TTextStyle styles[kDepth];
  int styleIndex = 0;
  bool bold = false, italic = false, underline = false;
  int alignments[kDepth] = {-1};  // entry 0: the layout's own flags
  int alignIndex = 0;
  TString linkId;
  TColor linkColour;
  float outlineWidth = 0.0f;
  TColor outlineColour;
};

class TTextLayout {
 public:
  static constexpr int kCenter = 1, kRight = 2, kMiddle = 4, kBottom = 8;
  // Sizes from layout scripts are held in range, so no sum of them overflows:
  // box sides within +-kMaxBoxSide pixels, font sizes (the layout's and a
  // font tag's) within 0 to kMaxFontSize, the total height within
  // +-kMaxTotalHeight.
  static constexpr int kMaxBoxSide = 1 << 28;
  static constexpr int kMaxFontSize = 10000;
  static constexpr int64_t kMaxTotalHeight = int64_t(1) << 30;

  TTextLayout(int boxWidth, int boxHeight, int flags, const char* face, int size, const TColor& colour);
  TTextLayout(const TTextLayout&) = delete;
  TTextLayout& operator=(const TTextLayout&) = delete;

  void SetText(const TString& text);
  void SetSize(int width, int height);
  void SetColor(const TColor& colour);
  void SetRotation(float degrees, int pivotX, int pivotY);
  void SetRenderFlag() { mRenderFlag = 1; }
  void SetFirstLine(float line) { mFirstLine = line; }
  float GetFirstLine() const { return mFirstLine; }

  const TString& GetText() const { return mText; }
  int GetLineCount() const { return int(mLines.size()); }
  const std::vector<std::shared_ptr<TTextLine>>& Lines() const { return mLines; }
  int GetTotalHeight() const { return mTotalHeight; }
  // How many lines, from the first visible one, Draw shows whole in a box
  // `boxHeight` pixels high at that scale and line spacing: Draw stops at the
  // first line whose bottom lies outside the box, and a line it begins above
  // the box's top is not whole.
  int DrawnLineCount(float scale, int spacing, int boxHeight) const;
  // The box the text is laid out in, its alignment flags and its font size.
  int GetBoxWidth() const { return mBoxWidth; }
  int GetBoxHeight() const { return mBoxHeight; }
  int GetFlags() const { return mFlags; }
  int GetFontSize() const { return mFontSize; }
  const TString& GetHoverLink() const { return mHoverLink; }

  void GetBounds(TRect* bounds) const;
  // The earliest first line with which the last lines fill the box.
  int MaxFirstLine(float scale, int spacing) const;
  // The link id under the point (layout coordinates), or an empty text.
  TString LinkAt(int x, int y, int spacing) const;
  // The hovered link becomes the one under the point (none without a point);
  // true when it changed.
  bool UpdateHover(const int* x, const int* y, int spacing);

  // Draws into `box` on the screen (null target) or into the texture. A
  // negative scale draws nothing.
  void Draw(const TRect& box, float scale, int spacing, float alpha,
            const std::shared_ptr<TTexture>& target) const;

 private:
  struct LineBuilder;

  void Layout();
  void BuildLine(LineBuilder* b, size_t* pos, bool* missingLogged);
  bool TakeTag(LineBuilder* b, const TMarkupTag& tag, size_t pos);
  bool PlaceGlyph(LineBuilder* b, size_t* pos, uint32_t c, size_t len, int glyph);
  void FinishLine(const LineBuilder& b, int lineAlign);
  void PlaceLines();
  // The whole part of the first visible line, held in range.
  size_t FirstLineIndex() const;
  bool ApplyTag(const TMarkupTag& tag, TTextRun* run, bool* lineEnds, int* pad);

  TString mText;
  TTextMarkupState mState;
  int mYOffset = 0;
  int mTotalHeight = 0;
  int mBoxWidth = 0, mBoxHeight = 0;
  float mCos = 1.0f, mSin = 0.0f;
  int mPivotX = 0, mPivotY = 0;
  int mRenderFlag = 0;
  std::vector<std::shared_ptr<TTextLine>> mLines;
  TString mFace;
  int mFontSize = 0;
  TColor mColour;
  float mFirstLine = 0.0f;
  float mVShift = 0.0f;
  TString mHoverLink;
  int mFlags = 0;
};

// A new layout (an empty face is "__DEFAULT") with the text laid out.
TTextLayout* CreateTextLayout(const TString& text, int boxWidth, int boxHeight, int flags, const char* face,
                              int size, const TColor* colour);
void DeleteTextLayout(TTextLayout* layout);
