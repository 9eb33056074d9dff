// TTextLayout::Draw: walks the kept lines and runs and hands each glyph to the
// vector-font renderer with the run's colours, strokes and marks.
#include <algorithm>
#include <cmath>

#include "engine/display/TDisplayHost.h"
#include "engine/render/TRenderer.h"
#include "ui/text/TTextLayout.h"
#include "ui/text/TTextMarkup.h"
#include "ui/text/TVecFont.h"
#include "ui/text/TZnMiniVecDraw.h"

namespace {

// A filled rectangle as a glyph program in 1/128 units: fill slot 1, a move
// and four lines, end.
struct RectProgram {
  uint8_t bytes[2 + 5 * 5 + 1];
  RectProgram(int x0, int y0, int x1, int y1) {
    uint8_t* p = bytes;
    *p++ = 2;
    *p++ = 1;
    const int xs[5] = {x0, x1, x1, x0, x0}, ys[5] = {y0, y0, y1, y1, y0};
    for (int i = 0; i < 5; ++i) {
      *p++ = i == 0 ? 4 : 5;
      for (int v : {xs[i], ys[i]}) {
        const int c = std::clamp(v, -32767, 32767);
        *p++ = uint8_t(c & 0xFF);
        *p++ = uint8_t((c >> 8) & 0xFF);
      }
    }
    *p = 8;
  }
};

int Cut(float v) {
  return int(std::clamp(v, -1e9f, 1e9f));
}

int Nearest(float v) {
  return int(std::lround(std::clamp(v, -1e9f, 1e9f)));
}

// What drawing one layout needs, the same for all its lines.
struct DrawContext {
  TZnMiniVecDraw* r = nullptr;
  const std::shared_ptr<TTexture>* target = nullptr;
  const TString* text = nullptr;
  const TString* hoverLink = nullptr;
  float originX = 0.0f, originY = 0.0f;
  float f = 1.0f;  // game pixels to window pixels inside a parent window
  float scale = 1.0f, alpha = 1.0f;
  float cos = 1.0f, sin = 0.0f;
  int pivotX = 0, pivotY = 0;
};

// The pen along one line in quarter pixels, and the slant of the last run.
struct LinePen {
  float x = 0.0f, y = 0.0f;
  bool italic = false;
};

// On the screen the box is inside the viewport, and inside a parent window
// game pixels are scaled to window pixels.
void PlaceOnScreen(DrawContext* c) {
  TRect viewport;
  TRenderer::Instance()->GetViewport(viewport);
  c->originX += float(viewport.left);
  c->originY += float(viewport.top);
  const TDisplayHost& host = DisplayHost();
  if (host.isEmbedded && host.mouseScale && host.isEmbedded()) c->f = host.mouseScale();
  if (!(c->f > 0.0f) || !std::isfinite(c->f)) c->f = 1.0f;
}

// Sets the outline and bold colours of a run and answers its two stroke widths.
void SetRunStrokes(const DrawContext& c, const TTextRun& run, const TColor& colour, float* stroke0,
                   float* stroke1) {
  const TVecFont* font = run.font;
  *stroke0 = *stroke1 = 0.0f;
  if (run.outlineWidth != 0.0f) {
    *stroke0 = run.outlineWidth;
    c.r->SetColor(255, run.outlineColour, c.alpha);
  }
  if (!run.bold && !(font && font->boldFlag)) return;
  const float bold = float(run.size) * c.scale * 0.0125f * (font ? font->boldWeight : 1.0f);
  if (run.outlineWidth != 0.0f) {
    *stroke1 = bold;
    *stroke0 += bold;  // the outline goes round the thickened strokes
    c.r->SetColor(254, colour, c.alpha);
  } else {
    *stroke0 = bold;
    c.r->SetColor(255, colour, c.alpha);
  }
}

// Starts the renderer at the line's origin, turned round the pivot; false
// when the renderer cannot draw.
bool BeginLine(const DrawContext& c, const TTextLine& line, float runningY) {
  float x = float(line.x) + c.scale * line.xShift, y = c.scale * (float(line.ascent) / 4.0f + runningY);
  if (c.sin != 0.0f) {
    const float dx = x - float(c.pivotX), dy = y - float(c.pivotY);
    x = float(c.pivotX) + dx * c.cos - dy * c.sin;
    y = float(c.pivotY) + dx * c.sin + dy * c.cos;
  }
  x += c.originX;
  y += c.originY;
  if (c.f != 1.0f) x = std::round(x * c.f), y = std::round(y * c.f);
  return c.r->BeginText(x, y, *c.target);
}

// Draws the run's characters and moves the pen past them; answers the sum of
// their advances in font units.
float DrawRunGlyphs(const DrawContext& c, const TTextRun& run, float unit, LinePen* pen) {
  TVecFont* font = run.font;
  float advanceSum = 0.0f;
  const char* text = c.text->CStr();
  const size_t end = size_t(std::min(run.last + 1, c.text->Length()));
  for (size_t pos = size_t(std::max(run.first, 0)); pos < end;) {
    uint32_t code = 0;
    pos += std::max<size_t>(DecodeChar(text, end, pos, &code), 1);
    const int glyph = font->ShownGlyph(code);
    if (glyph < 0) continue;
    const float xScale = unit * c.f;
    c.r->SetScale(xScale, font->FitFactor(glyph) * xScale);
    c.r->DrawGlyph(font->Program(glyph), font->ProgramSize(glyph), Nearest(pen->x * c.f), Cut(pen->y * c.f));
    const float advance = font->Advance(glyph) * unit;
    pen->x += advance * c.cos;
    pen->y += advance * c.sin;
    advanceSum += font->Advance(glyph);
  }
  return advanceSum;
}

// The text cursor after the run and the line under it.
void DrawRunMarks(const DrawContext& c, const TTextRun& run, float unit, const LinePen& start,
                  const LinePen& pen, float advanceSum) {
  const TVecFont* font = run.font;
  c.r->SetItalic(false);
  c.r->SetStrokes(0.0f, 0.0f);
  if (run.cursor) {
    const RectProgram bar(0, Nearest(-font->Ascent() * 128.0f), 3 * 128, Nearest(font->Descent() * 128.0f));
    c.r->SetScale(c.f, unit * c.f);
    c.r->DrawGlyph(bar.bytes, sizeof bar.bytes, Nearest(pen.x * c.f), Cut(pen.y * c.f), false);
  }
  if (run.underline && advanceSum > 0.0f) {
    const RectProgram under(0, 8 * 128, 128, 11 * 128);
    c.r->SetScale(unit * advanceSum * c.f, c.f);
    c.r->DrawGlyph(under.bytes, sizeof under.bytes, Nearest(start.x * c.f), Cut(start.y * c.f), false);
  }
}

// Draws one run of a line; false when the renderer cannot draw.
bool DrawRun(const DrawContext& c, const TTextLine& line, const TTextRun& run, float runningY, LinePen* pen) {
  TVecFont* font = run.font;
  const bool hovered = !c.hoverLink->IsEmpty() && c.hoverLink->Compare(run.linkId) == 0;
  const TColor& colour = hovered ? run.linkColour : run.colour;
  float stroke0 = 0.0f, stroke1 = 0.0f;
  SetRunStrokes(c, run, colour, &stroke0, &stroke1);
  if (!BeginLine(c, line, runningY)) return false;
  c.r->SetColor(1, colour, c.alpha);
  if (!font) return true;
  const float unit = run.scale * c.scale;  // quarter pixels per font unit
  if (run.italic != pen->italic) {
    const float shift = unit / 3.0f * (run.italic ? font->Descent() : font->Ascent());
    pen->x += shift * c.cos;
    pen->y += shift * c.sin;
    pen->italic = run.italic;
  }
  const LinePen start = *pen;
  c.r->SetItalic(run.italic);
  c.r->SetStrokes(stroke0 * c.f, stroke1 * c.f);
  const float advanceSum = DrawRunGlyphs(c, run, unit, pen);
  if (run.tab != 0) {
    pen->x = float(run.tab) * c.cos;
    pen->y = float(run.tab) * c.sin;
  }
  if (run.cursor || run.underline) DrawRunMarks(c, run, unit, start, *pen, advanceSum);
  return true;
}

}  // namespace

void TTextLayout::Draw(const TRect& box, float scale, int spacing, float alpha,
                       const std::shared_ptr<TTexture>& target) const {
  TZnMiniVecDraw* r = TZnMiniVecDraw::Instance();
  if (!(scale >= 0.0f) || !r || mLines.empty()) return;
  DrawContext c;
  c.r = r;
  c.target = &target;
  c.text = &mText;
  c.hoverLink = &mHoverLink;
  c.originX = float(box.left);
  c.originY = float(box.top);
  c.scale = scale;
  c.alpha = alpha;
  c.cos = mCos;
  c.sin = mSin;
  c.pivotX = mPivotX;
  c.pivotY = mPivotY;
  if (!target) PlaceOnScreen(&c);
  r->SetRenderFlag(mRenderFlag);
  r->SetRotation(mCos, mSin);
  const float boxHeight = float(box.bottom) - float(box.top);
  float runningY = scale * mVShift + float(mYOffset);
  const float firstLine = std::max(0.0f, std::isfinite(mFirstLine) ? mFirstLine : 0.0f);
  const size_t first = size_t(std::min(firstLine, 1e9f));
  c.originY -= scale * (firstLine - std::floor(firstLine)) * float(mFontSize);

  for (size_t li = first; li < mLines.size(); ++li) {
    const TTextLine& line = *mLines[li];
    const float bottom = runningY + scale * float(mFontSize);
    if (bottom > boxHeight || bottom < 0.0f) break;
    LinePen pen;
    for (const TTextRun& run : line.runs)
      if (!DrawRun(c, line, run, runningY, &pen)) return;
    runningY += float(line.height) + float(spacing);
  }
  r->EndText();
}
