// Outside texts (a score server's message) shown in a fixed box: made ready
// for the markup layout as PlainTextMarkup does, and cut so that every line
// stands inside the box. A laid-out text taller than its box would otherwise
// start above the box's top, and the layout draws nothing in that case.
#pragma once

#include "engine/core/TString.h"

class TTextLayout;

// The text, markup-safe, as `layout` lays it out in a width x height box
// drawn at `scale` with lines `spacing` pixels apart: whole when Draw shows
// all its lines, else cut between characters at the longest start that
// shows whole with "..." after it. The layout is left holding the answer at
// that size. Only the first kMaxBoxedBytes bytes are considered.
TString FitTextToBox(TTextLayout* layout, const TString& text, int width, int height, float scale,
                     int spacing);

inline constexpr int kMaxBoxedBytes = 2048;

// One fitted text kept until the text or the box changes, so that drawing it
// every frame lays it out only once.
class BoxedText {
 public:
  const TString& Fitted(TTextLayout* layout, const TString& text, int width, int height, float scale,
                        int spacing);

 private:
  TString mSource, mFitted;
  const TTextLayout* mLayout = nullptr;
  int mWidth = -1, mHeight = -1;
  float mScale = -1.0f;
  int mSpacing = 0;
};
