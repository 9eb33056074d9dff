#include "ui/text/TTextLayout.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/core/Log.h"
#include "ui/text/TFontTable.h"
#include "ui/text/TTextMarkup.h"
#include "ui/text/TVecFont.h"

namespace {

// Nearest integer, halves away from zero; far values are held at +-1e9.
int Round(float v) {
  if (!(v == v)) return 0;
  return int(std::lround(std::clamp(v, -1e9f, 1e9f)));
}

int AttributeInt(const TMarkupTag& tag, const char* name, int fallback, int lo, int hi) {
  std::string value;
  if (!tag.Attribute(name, &value)) return fallback;
  return int(std::clamp(std::strtol(value.c_str(), nullptr, 10), long(lo), long(hi)));
}

bool SameColour(const TColor& a, const TColor& b) {
  return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// A box side as the layout keeps it: within +-2^28 pixels, so its quarter
// pixels and the positions built from it fit an int.
int HoldBoxSide(int pixels) {
  return std::clamp(pixels, -TTextLayout::kMaxBoxSide, TTextLayout::kMaxBoxSide);
}

}  // namespace

TTextLayout* CreateTextLayout(const TString& text, int boxWidth, int boxHeight, int flags, const char* face, int size,
                              const TColor* colour) {
  auto* layout = new TTextLayout(boxWidth, boxHeight, flags, face, size, colour ? *colour : TColor(0, 0, 0, 1));
  layout->SetText(text);
  return layout;
}

void DeleteTextLayout(TTextLayout* layout) {
  delete layout;
}

TTextLayout::TTextLayout(int boxWidth, int boxHeight, int flags, const char* face, int size,
                         const TColor& colour)
    : mBoxWidth(HoldBoxSide(boxWidth)),
      mBoxHeight(HoldBoxSide(boxHeight)),
      mFace(face && *face ? face : "__DEFAULT"),
      mFontSize(std::clamp(size, 0, kMaxFontSize)),
      mColour(colour),
      mFlags(flags) {}

void TTextLayout::SetText(const TString& text) {
  if (text.Compare(mText) == 0) return;
  mText = text;
  Layout();
}

void TTextLayout::SetSize(int width, int height) {
  width = HoldBoxSide(width);
  height = HoldBoxSide(height);
  if (width == mBoxWidth && height == mBoxHeight) return;
  mBoxWidth = width;
  mBoxHeight = height;
  Layout();
}

void TTextLayout::SetColor(const TColor& colour) {
  if (SameColour(colour, mColour)) return;
  mColour = colour;
  Layout();
}

void TTextLayout::SetRotation(float degrees, int pivotX, int pivotY) {
  const double radians = double(degrees) * 3.14159265358979323846 / 180.0;
  mCos = float(std::cos(radians));
  mSin = float(std::sin(radians));
  if (std::fabs(mCos - 1.0f) < 0.0001f && std::fabs(mSin) < 0.0001f) mCos = 1.0f, mSin = 0.0f;
  mPivotX = pivotX;
  mPivotY = pivotY;
  Layout();
}

// ---------------------------------------------------------------------------
// Layout

// Everything a line needs while it is built; a blank remembers enough of it to
// go back there when a later character overflows the box.
struct TTextLayout::LineBuilder {
  std::shared_ptr<TTextLine> line = std::make_shared<TTextLine>();
  TTextRun run;
  TVecFont* defaultFont = nullptr;
  int runGlyphs = 0, lineGlyphs = 0;
  float pen = 0, carry = 0, firstShift = 0, leftOutline = 0;
  bool prevItalic = false;
  int pad = 0;
  struct Break {
    bool valid = false;
    size_t runs = 0;
    TTextRun run;
    int runGlyphs = 0;
    TTextMarkupState state;
    float pen = 0;
    size_t pos = 0;
  } brk;

  // A new run at `pos` in the style on top of the markup state, drawn with
  // the default font when asked.
  void StartRun(const TTextMarkupState& state, size_t pos, bool withDefault) {
    const TTextStyle& style = state.styles[state.styleIndex];
    TVecFont* styleFont = GetFont(style.face);
    TTextRun& r = run;
    r = TTextRun();
    r.font = withDefault && defaultFont ? defaultFont : styleFont;
    r.styleFont = r.font != styleFont ? styleFont : nullptr;
    r.colour = style.colour;
    r.bold = state.bold;
    r.italic = state.italic;
    r.underline = state.underline;
    r.linkId = state.linkId;
    r.linkColour = state.linkColour;
    r.outlineWidth = state.outlineWidth;
    r.outlineColour = state.outlineColour;
    r.first = int(pos);
    r.last = int(pos) - 1;
    r.size = style.size;
    if (r.font) r.scale = 0.8f * float(style.size) * 4.0f / (r.font->Ascent() + r.font->Descent());
    r.xStart = Round(pen) / 4;
    runGlyphs = 0;
    if (r.font && r.italic != prevItalic) {
      pen += r.scale / 3.0f * (r.italic ? r.font->Descent() : r.font->Ascent());
      prevItalic = r.italic;
    }
  }

  void EndRun() {
    TTextRun& r = run;
    if (runGlyphs == 0 || !r.font) {
      r.size = 0;
      r.ascent = 0;
    } else {
      r.ascent = Round((r.font->Ascent() + r.font->Margin(true)) * r.scale);
    }
    r.xEnd = Round(pen) / 4;
    line->runs.push_back(r);
  }

  // Starts a new run when the character is drawn by another font than the
  // current run's: back in the style's own font, or in the default font when
  // only that one has it. True when it started one.
  bool SwitchFont(const TTextMarkupState& state, size_t pos, uint32_t c) {
    if (run.styleFont && run.styleFont->FindGlyph(c) >= 0) {
      if (runGlyphs > 0) EndRun();
      StartRun(state, pos, false);
      return true;
    }
    const int glyph = run.font ? run.font->FindGlyph(c) : -1;
    if (glyph < 0 && defaultFont && run.font != defaultFont && defaultFont->FindGlyph(c) >= 0) {
      if (runGlyphs > 0) EndRun();
      StartRun(state, pos, true);
      return true;
    }
    return false;
  }

  // The character the run shows for `c`: itself when a font of the run has
  // it, else the replacement character, so that a character without a glyph
  // stays visible. Control characters are never replaced.
  uint32_t Shown(uint32_t c) const {
    if (c < 32) return c;
    for (const TVecFont* font : {run.font, run.styleFont, defaultFont})
      if (font && font->FindGlyph(c) >= 0) return c;
    return TVecFont::kReplacementCode;
  }

  void MarkBlank(const TTextMarkupState& state, size_t pos) {
    brk.valid = true;
    brk.runs = line->runs.size();
    brk.run = run;
    brk.runGlyphs = runGlyphs;
    brk.state = state;
    brk.pen = pen;
    brk.pos = pos;
  }

  // Moves the pen past the glyph; a glyph reaching beyond its advance takes
  // its full width now and hands the difference to the next one.
  void AdvancePen(int glyph) {
    const TTextRun& r = run;
    pen += carry;
    carry = 0;
    if (lineGlyphs == 0) {
      firstShift = 4.0f - r.font->XMin(glyph) * r.scale;
      pen += firstShift;
      leftOutline = r.outlineWidth;
    }
    const float advance = r.font->Advance(glyph), xMax = r.font->XMax(glyph);
    if (advance < xMax) {
      pen += xMax * r.scale;
      carry = (advance - xMax) * r.scale;
    } else {
      pen += advance * r.scale;
    }
  }
};

void TTextLayout::Layout() {
  mLines.clear();
  mTotalHeight = 0;
  mState = TTextMarkupState();
  mState.styles[0] = TTextStyle{mFace, mFontSize, mColour};
  mState.linkColour = mColour;
  TVecFont* defaultFont = GetFont("fonts/default.mvec");
  size_t pos = 0;
  bool missingLogged = false;
  while (pos < size_t(mText.Length())) {
    LineBuilder b;
    b.defaultFont = defaultFont;
    const int lineAlign = mState.alignments[mState.alignIndex];
    BuildLine(&b, &pos, &missingLogged);
    FinishLine(b, lineAlign);
  }
  PlaceLines();
}

// Fills one line from `pos` until the text, a line break or the box's width
// ends it; `pos` moves to where the next line starts.
void TTextLayout::BuildLine(LineBuilder* b, size_t* pos, bool* missingLogged) {
  const char* text = mText.CStr();
  const size_t n = size_t(mText.Length());
  bool lineEnds = false;
  b->StartRun(mState, *pos, false);
  while (!lineEnds) {
    if (*pos >= n) {
      b->EndRun();
      break;
    }
    TMarkupTag tag;
    if (text[*pos] == '<' && ParseTag(text, n, *pos, &tag)) {
      *pos = tag.end;
      lineEnds = TakeTag(b, tag, *pos);
      continue;
    }
    uint32_t c = 0;
    const size_t len = DecodeChar(text, n, *pos, &c);
    if (c == '\n') {
      *pos += len;
      b->EndRun();
      break;
    }
    const uint32_t shown = b->Shown(c);
    if (b->SwitchFont(mState, *pos, shown)) continue;
    const TTextRun& r = b->run;
    const int glyph = r.font ? r.font->FindGlyph(shown) : -1;
    if (!r.font && !*missingLogged) {
      LogMessage("ERROR: FONT missing in text when attempting to render string %s.", mText.CStr());
      *missingLogged = true;
    }
    if (glyph < 0) {
      *pos += len;
      continue;
    }
    lineEnds = PlaceGlyph(b, pos, c, len, glyph);
  }
}

// A tag ends the run; true when it also ends the line.
bool TTextLayout::TakeTag(LineBuilder* b, const TMarkupTag& tag, size_t pos) {
  bool lineEnds = false;
  const bool newTab = ApplyTag(tag, &b->run, &lineEnds, &b->pad);
  b->EndRun();
  if (newTab) b->pen = float(b->run.tab), b->carry = 0;
  if (!lineEnds) b->StartRun(mState, pos, false);
  return lineEnds;
}

// Adds the character of `len` bytes at `pos` to the run; true when it
// overflowed the box and the line ends before it or at the last blank.
bool TTextLayout::PlaceGlyph(LineBuilder* b, size_t* pos, uint32_t c, size_t len, int glyph) {
  TTextRun& r = b->run;
  const float penBefore = b->pen, carryBefore = b->carry;
  if (c == ' ') b->MarkBlank(mState, *pos);
  b->AdvancePen(glyph);
  r.last = int(*pos + len) - 1;
  ++b->runGlyphs;
  ++b->lineGlyphs;
  *pos += len;
  if (c == ' ' || *pos >= size_t(mText.Length())) return false;
  if (Round((b->leftOutline + 1.0f + r.outlineWidth) * 4.0f + b->pen) <= mBoxWidth * 4) return false;
  if (b->brk.valid && b->brk.pen != 0.0f) {
    // Back to the last blank: it is dropped and the next line starts after it.
    b->line->runs.resize(b->brk.runs);
    b->run = b->brk.run;
    b->runGlyphs = b->brk.runGlyphs;
    mState = b->brk.state;
    b->pen = b->brk.pen;
    *pos = b->brk.pos + 1;
    b->EndRun();
    return true;
  }
  if (b->lineGlyphs > 1) {
    // The overflowing character begins the next line.
    *pos -= len;
    r.last = int(*pos) - 1;
    --b->runGlyphs;
    b->pen = penBefore;
    b->carry = carryBefore;
    b->EndRun();
    return true;
  }
  return false;
}

// The line's height and ascent from its runs and its place across the box.
void TTextLayout::FinishLine(const LineBuilder& b, int lineAlign) {
  TTextLine& line = *b.line;
  for (const TTextRun& r : line.runs) {
    line.height = std::max(line.height, r.size);
    line.ascent = std::max(line.ascent, r.ascent);
  }
  line.height += b.pad;
  const int width = Round(b.pen) / 4;
  const int align = lineAlign < 0 ? mFlags : lineAlign;
  if (align & kCenter) {
    line.x = mBoxWidth / 2;
    line.xShift = -float(width) / 2.0f;
  } else if (align & kRight) {
    line.x = mBoxWidth - Round(line.runs.empty() ? 0.0f : line.runs.back().outlineWidth) - 1;
    line.xShift = -float(width);
  } else {
    line.x = Round(b.leftOutline);
    line.xShift = 0.0f;
  }
  line.xShift += b.firstShift / 4.0f + 0.5f;
  mTotalHeight = int(std::clamp(int64_t(mTotalHeight) + line.height, -kMaxTotalHeight, kMaxTotalHeight));
  mLines.push_back(b.line);
}

// The lines' place down the box.
void TTextLayout::PlaceLines() {
  mYOffset = 0;
  mVShift = 0.0f;
  if (mFlags & kMiddle) {
    mYOffset = mBoxHeight / 2;
    mVShift = -float(mTotalHeight) / 2.0f;
  } else if (mFlags & kBottom) {
    mYOffset = mBoxHeight;
    mVShift = -float(mTotalHeight);
  }
}

// Applies one tag to the markup state and the run it ends; true when it set
// a tab stop.
bool TTextLayout::ApplyTag(const TMarkupTag& tag, TTextRun* run, bool* lineEnds, int* pad) {
  TTextMarkupState& s = mState;
  const TColor& styleColour = s.styles[s.styleIndex].colour;
  std::string value;
  switch (tag.kind) {
    case TTagKind::kBr:
      *pad += AttributeInt(tag, "pad", 0, -100000, 100000);
      *lineEnds = true;
      break;
    case TTagKind::kEndP:
      *lineEnds = true;
      break;
    case TTagKind::kA:
      s.linkId = tag.Attribute("id", &value) ? TString(value.c_str()) : TString();
      s.linkColour = tag.Attribute("color", &value) ? ParseMarkupColor(value) : styleColour;
      break;
    case TTagKind::kEndA:
      s.linkId = TString();
      s.linkColour = styleColour;
      break;
    case TTagKind::kB: s.bold = true; break;
    case TTagKind::kEndB: s.bold = false; break;
    case TTagKind::kI: s.italic = true; break;
    case TTagKind::kEndI: s.italic = false; break;
    case TTagKind::kU: s.underline = true; break;
    case TTagKind::kEndU: s.underline = false; break;
    case TTagKind::kCursor:
      run->cursor = true;
      break;
    case TTagKind::kCenter:
    case TTagKind::kLeft:
    case TTagKind::kRight:
      if (s.alignIndex + 1 < TTextMarkupState::kDepth)
        s.alignments[++s.alignIndex] = tag.kind == TTagKind::kCenter ? kCenter : tag.kind == TTagKind::kRight ? kRight : 0;
      *lineEnds = true;
      break;
    case TTagKind::kEndCenter:
    case TTagKind::kEndLeft:
    case TTagKind::kEndRight:
      if (s.alignIndex > 0) --s.alignIndex;
      *lineEnds = true;
      break;
    case TTagKind::kFont:
      if (s.styleIndex + 1 < TTextMarkupState::kDepth) {
        s.styles[s.styleIndex + 1] = s.styles[s.styleIndex];
        TTextStyle& top = s.styles[++s.styleIndex];
        top.size = AttributeInt(tag, "size", top.size, 0, kMaxFontSize);
        if (tag.Attribute("color", &value)) top.colour = ParseMarkupColor(value);
        if (tag.Attribute("face", &value)) top.face = TString(value.c_str());
      }
      break;
    case TTagKind::kEndFont:
      if (s.styleIndex > 0) --s.styleIndex;
      break;
    case TTagKind::kOutline:
      if (tag.Attribute("color", &value)) {
        s.outlineColour = ParseMarkupColor(value);
        s.outlineColour.a = 1.0f;
      }
      s.outlineWidth = tag.Attribute("size", &value) ? std::clamp(float(std::atof(value.c_str())), 0.0f, 1000.0f) : 2.0f;
      break;
    case TTagKind::kEndOutline:
      s.outlineWidth = 0.0f;
      s.outlineColour = TColor(0, 0, 0, 0);
      break;
    case TTagKind::kTab:
      if (tag.Attribute("pos", &value)) {
        run->tab = AttributeInt(tag, "pos", 0, 0, 1000000) * 4;
        return true;
      }
      break;
    case TTagKind::kUnknown:
      break;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Queries

size_t TTextLayout::FirstLineIndex() const {
  return size_t(std::clamp(std::isfinite(mFirstLine) ? mFirstLine : 0.0f, 0.0f, 1e9f));
}

void TTextLayout::GetBounds(TRect* bounds) const {
  const size_t first = FirstLineIndex();
  bool any = false;
  float left = 0, right = 0;
  for (size_t i = first; i < mLines.size(); ++i) {
    const TTextLine& line = *mLines[i];
    if (line.runs.empty()) continue;
    const float l = float(line.x) + line.xShift + float(line.runs.front().xStart);
    const float r = float(line.x) + line.xShift + float(line.runs.back().xEnd);
    left = any ? std::min(left, l) : l;
    right = any ? std::max(right, r) : r;
    any = true;
  }
  bounds->left = Round(left);
  bounds->right = Round(right);
  bounds->top = Round(float(mYOffset) + mVShift);
  bounds->bottom = bounds->top + mTotalHeight;
}

int TTextLayout::MaxFirstLine(float scale, int spacing) const {
  float sum = 0.0f;
  for (size_t i = mLines.size(); i-- > 0;) {
    sum += scale * (float(spacing) + float(mLines[i]->height));
    if (sum > float(mBoxHeight)) return int(std::min(i + 1, mLines.size() - 1));
  }
  return 0;
}

TString TTextLayout::LinkAt(int x, int y, int spacing) const {
  float top = float(mYOffset) + mVShift;
  for (size_t i = FirstLineIndex(); i < mLines.size(); ++i) {
    const TTextLine& line = *mLines[i];
    if (float(y) >= top - float(spacing) && float(y) < top + float(line.height)) {
      for (const TTextRun& run : line.runs) {
        const float left = float(line.x) + line.xShift + float(run.xStart);
        const float right = float(line.x) + line.xShift + float(run.xEnd);
        if (float(x) >= left && float(x) < right) return run.linkId;
      }
      return TString();
    }
    top += float(line.height) + float(spacing);
  }
  return TString();
}

bool TTextLayout::UpdateHover(const int* x, const int* y, int spacing) {
  const TString link = x && y ? LinkAt(*x, *y, spacing) : TString();
  if (link.Compare(mHoverLink) == 0) return false;
  mHoverLink = link;
  return true;
}

int TTextLayout::DrawnLineCount(float scale, int spacing, int boxHeight) const {
  // The same walk as Draw's, without drawing; a line Draw begins above the
  // box's top is not counted.
  float runningY = scale * mVShift + float(mYOffset);
  const float firstLine = std::max(0.0f, std::isfinite(mFirstLine) ? mFirstLine : 0.0f);
  int count = 0;
  for (size_t li = size_t(std::min(firstLine, 1e9f)); li < mLines.size(); ++li) {
    const float bottom = runningY + scale * float(mFontSize);
    if (bottom > float(boxHeight) || bottom < 0.0f) break;
    if (runningY >= 0.0f) ++count;
    runningY += float(mLines[li]->height) + float(spacing);
  }
  return count;
}
