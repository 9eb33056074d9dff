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

// A fitted text with the layout box and scale it is drawn with.
struct ShrunkText {
  TString text;
  int width = 0;  // layout box width; on screen it spans width x scale pixels
  float scale = 1.0f;
};

// The text laid out `height` high in a box that spans `screenWidth` pixels on
// screen: at `scale` when it shows whole there, else at the largest scale down
// to `minScale` (in steps of 0.05) at which it shows whole, the box widened to
// screenWidth / scale so that more words stand on each line; at `minScale`, cut
// as FitTextToBox cuts. A message the player must read (a server's failure)
// reads whole where it can.
ShrunkText ShrinkTextToBox(TTextLayout* layout, const TString& text, int screenWidth, int height, float scale,
                           float minScale, int spacing);

// One fitted text kept until the text or the box changes, so that drawing it
// every frame lays it out only once.
class BoxedText {
 public:
  const TString& Fitted(TTextLayout* layout, const TString& text, int width, int height, float scale,
                        int spacing);
  // ShrinkTextToBox, kept likewise.
  const ShrunkText& Shrunk(TTextLayout* layout, const TString& text, int screenWidth, int height, float scale,
                           float minScale, int spacing);

 private:
  bool Changed(const TTextLayout* layout, const TString& text, int width, int height, float scale,
               int spacing) const;

  TString mSource, mFitted;
  ShrunkText mShrunk;
  float mMinScale = -1.0f;
  const TTextLayout* mLayout = nullptr;
  int mWidth = -1, mHeight = -1;
  float mScale = -1.0f;
  int mSpacing = 0;
};
