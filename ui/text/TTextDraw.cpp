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

}  // namespace

void TTextLayout::Draw(const TRect& box, float scale, int spacing, float alpha,
                       const std::shared_ptr<TTexture>& target) const {
  TZnMiniVecDraw* r = TZnMiniVecDraw::Instance();
  if (!(scale >= 0.0f) || !r || mLines.empty()) return;
  float originX = float(box.left), originY = float(box.top);
  float f = 1.0f;  // game pixels to window pixels inside a parent window
  if (!target) {
    TRect viewport;
    TRenderer::Instance()->GetViewport(viewport);
    originX += float(viewport.left);
    originY += float(viewport.top);
    const TDisplayHost& host = DisplayHost();
    if (host.isEmbedded && host.mouseScale && host.isEmbedded()) f = host.mouseScale();
    if (!(f > 0.0f) || !std::isfinite(f)) f = 1.0f;
  }
  r->SetRenderFlag(mRenderFlag);
  r->SetRotation(mCos, mSin);
  const float boxHeight = float(box.bottom - box.top);
  float runningY = scale * mVShift + float(mYOffset);
  const float firstLine = std::max(0.0f, std::isfinite(mFirstLine) ? mFirstLine : 0.0f);
  const size_t first = size_t(std::min(firstLine, 1e9f));
  originY -= scale * (firstLine - std::floor(firstLine)) * float(mFontSize);

  for (size_t li = first; li < mLines.size(); ++li) {
    const TTextLine& line = *mLines[li];
    const float bottom = runningY + scale * float(mFontSize);
    if (bottom > boxHeight || bottom < 0.0f) break;
    float penX = 0.0f, penY = 0.0f;  // quarter pixels along the line
    bool italic = false;
    for (const TTextRun& run : line.runs) {
      TVecFont* font = run.font;
      const bool hovered = !mHoverLink.IsEmpty() && mHoverLink.Compare(run.linkId) == 0;
      const TColor& colour = hovered ? run.linkColour : run.colour;
      float stroke0 = 0.0f, stroke1 = 0.0f;
      if (run.outlineWidth != 0.0f) {
        stroke0 = run.outlineWidth;
        r->SetColor(255, run.outlineColour, alpha);
      }
      if (run.bold || (font && font->boldFlag)) {
        const float bold = float(run.size) * scale * 0.0125f * (font ? font->boldWeight : 1.0f);
        if (run.outlineWidth != 0.0f) {
          stroke1 = bold;
          stroke0 += bold;  // the outline goes round the thickened strokes
          r->SetColor(254, colour, alpha);
        } else {
          stroke0 = bold;
          r->SetColor(255, colour, alpha);
        }
      }
      float x = float(line.x) + scale * line.xShift, y = scale * (float(line.ascent) / 4.0f + runningY);
      if (mSin != 0.0f) {
        const float dx = x - float(mPivotX), dy = y - float(mPivotY);
        x = float(mPivotX) + dx * mCos - dy * mSin;
        y = float(mPivotY) + dx * mSin + dy * mCos;
      }
      x += originX;
      y += originY;
      if (f != 1.0f) x = std::round(x * f), y = std::round(y * f);
      if (!r->BeginText(x, y, target)) return;
      r->SetColor(1, colour, alpha);
      if (!font) continue;
      const float unit = run.scale * scale;  // quarter pixels per font unit
      if (run.italic != italic) {
        const float shift = unit / 3.0f * (run.italic ? font->Descent() : font->Ascent());
        penX += shift * mCos;
        penY += shift * mSin;
        italic = run.italic;
      }
      const float startX = penX, startY = penY;
      float advanceSum = 0.0f;
      r->SetItalic(run.italic);
      r->SetStrokes(stroke0 * f, stroke1 * f);
      const char* text = mText.CStr();
      const size_t end = size_t(std::min(run.last + 1, mText.Length()));
      for (size_t pos = size_t(std::max(run.first, 0)); pos < end;) {
        uint32_t code = 0;
        pos += std::max<size_t>(DecodeChar(text, end, pos, &code), 1);
        const int glyph = font->FindGlyph(code);
        if (glyph < 0) continue;
        const float xScale = unit * f;
        r->SetScale(xScale, font->FitFactor(glyph) * xScale);
        r->DrawGlyph(font->Program(glyph), font->ProgramSize(glyph), Nearest(penX * f), Cut(penY * f));
        const float advance = font->Advance(glyph) * unit;
        penX += advance * mCos;
        penY += advance * mSin;
        advanceSum += font->Advance(glyph);
      }
      if (run.tab != 0) {
        penX = float(run.tab) * mCos;
        penY = float(run.tab) * mSin;
      }
      if (!run.cursor && !run.underline) continue;
      r->SetItalic(false);
      r->SetStrokes(0.0f, 0.0f);
      if (run.cursor) {
        const RectProgram bar(0, Nearest(-font->Ascent() * 128.0f), 3 * 128, Nearest(font->Descent() * 128.0f));
        r->SetScale(f, unit * f);
        r->DrawGlyph(bar.bytes, sizeof bar.bytes, Nearest(penX * f), Cut(penY * f), false);
      }
      if (run.underline && advanceSum > 0.0f) {
        const RectProgram under(0, 8 * 128, 128, 11 * 128);
        r->SetScale(unit * advanceSum * f, f);
        r->DrawGlyph(under.bytes, sizeof under.bytes, Nearest(startX * f), Cut(startY * f), false);
      }
    }
    runningY += float(line.height + spacing);
  }
  r->EndText();
}
