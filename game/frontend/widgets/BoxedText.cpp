/*
 * Cuts text to the longest start that a layout shows in full, or first tries smaller scales, and
 * keeps the latest answer. Shrinking calls the fitting step once per scale, and fitting probes the
 * layout with one candidate after another, so the layout's text and size change on the way. The
 * cache compares its inputs and skips all of this when they are unchanged, in which case the
 * layout is not touched either.
 */
#include "game/frontend/widgets/BoxedText.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/frontend/widgets/PlainText.h"
#include "ui/text/TTextLayout.h"

namespace {

// True when Draw shows every line of the text in the box.
bool Fits(TTextLayout* layout, const TString& drawn, int height, float scale, int spacing) {
  layout->SetText(drawn);
  return layout->DrawnLineCount(scale, spacing, height) == layout->GetLineCount();
}

}  // namespace

TString FitTextToBox(TTextLayout* layout, const TString& text, int width, int height, float scale,
                     int spacing) {
  const TString full = MakeValidUtf8(text);
  const TString valid = CutUtf8(full, kMaxBoxedBytes);
  const bool shortened = valid.Length() < full.Length();
  const TString whole = PlainTextMarkup(valid);
  if (!layout) return whole;
  layout->SetSize(width, height);
  // Text already cut to kMaxBoxedBytes never counts as whole, so it still gets its dots.
  if (!shortened && Fits(layout, whole, height, scale, spacing)) return whole;
  // The ends of the characters, for a search over the starts that fit.
  const char* s = valid.CStr();
  std::vector<int> ends;
  // A byte of the form 10xxxxxx continues a character, so no end is recorded before one: "a" plus
  // a two-byte character gives the ends 1 and 3.
  for (int i = 1; i <= valid.Length(); ++i)
    if (i == valid.Length() || (static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) ends.push_back(i);
  auto cut = [&](size_t count) {
    return PlainTextMarkup(TString(s, unsigned(count == 0 ? 0 : ends[count - 1]))) + "...";
  };
  // cut(low) fits (or low is 0); cut(high) does not, or lies past the ends.
  size_t low = 0, high = ends.size() + (shortened ? 1 : 0);
  // With five ends and room for two: low 0, high 5, mid 2 fits, mid 3 does not, so cut(2) remains.
  while (high - low > 1) {
    const size_t mid = (low + high) / 2;
    (Fits(layout, cut(mid), height, scale, spacing) ? low : high) = mid;
  }
  const TString fitted = cut(low);
  // The last candidate tried may have been one that did not fit, so the answer is set again.
  layout->SetText(fitted);
  return fitted;
}

ShrunkText ShrinkTextToBox(TTextLayout* layout, const TString& text, int screenWidth, int height, float scale,
                           float minScale, int spacing) {
  const TString whole = PlainTextMarkup(CutUtf8(MakeValidUtf8(text), kMaxBoxedBytes));
  ShrunkText shrunk;
  // Scales in whole hundredths, so the steps land on minScale exactly.
  const int top = std::max(1, int(std::lround(scale * 100)));
  const int bottom = std::clamp(int(std::lround(minScale * 100)), 1, top);
  // Scale 1 with minScale 0.72 tries 100, 95, 90, 85, 80, 75 and then 72, stopping early once the
  // text is whole.
  for (int step = top;; step = std::max(bottom, step - 5)) {
    shrunk.scale = float(step) / 100.0f;
    shrunk.width = int(float(screenWidth) / shrunk.scale);
    shrunk.text = FitTextToBox(layout, text, shrunk.width, height, shrunk.scale, spacing);
    if (shrunk.text == whole || step == bottom) break;
  }
  return shrunk;
}

bool BoxedText::Changed(const TTextLayout* layout, const TString& text, int width, int height, float scale,
                        int spacing) const {
  return layout != mLayout || text != mSource || width != mWidth || height != mHeight || scale != mScale ||
         spacing != mSpacing;
}

const TString& BoxedText::Fitted(TTextLayout* layout, const TString& text, int width, int height, float scale,
                                 int spacing) {
  // An mMinScale of 0 or more marks that Shrunk filled the shared fields last, so mFitted may
  // belong to other inputs.
  if (Changed(layout, text, width, height, scale, spacing) || mMinScale >= 0) {
    mFitted = FitTextToBox(layout, text, width, height, scale, spacing);
    mSpacing = spacing;
    mSource = text;
    mLayout = layout;
    mWidth = width, mHeight = height, mScale = scale, mMinScale = -1.0f;
  }
  return mFitted;
}

const ShrunkText& BoxedText::Shrunk(TTextLayout* layout, const TString& text, int screenWidth, int height,
                                    float scale, float minScale, int spacing) {
  if (Changed(layout, text, screenWidth, height, scale, spacing) || mMinScale != minScale) {
    mShrunk = ShrinkTextToBox(layout, text, screenWidth, height, scale, minScale, spacing);
    mSpacing = spacing;
    mSource = text;
    mLayout = layout;
    mWidth = screenWidth, mHeight = height, mScale = scale, mMinScale = minScale;
  }
  return mShrunk;
}
