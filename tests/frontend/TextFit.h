// Checks a laid-out text as the game draws it against its box and the view:
// no line wider than its box or off the view, every line drawn (the layout
// silently leaves out a line below the box), the last line ending inside the
// box's height; and where its lines' ink lies, to find texts that run into
// each other or into a widget.
#pragma once

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/TRect.h"
#include "game/playdraw/LaidOutText.h"
#include "ui/text/TTextLayout.h"

namespace textfit {

// Pixels a drawn line may reach past its box: the layout rounds positions to
// whole pixels and the line height holds room for descenders.
constexpr float kSlack = 1.5f;

struct Ink {
  float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
  void Add(float l, float t, float r, float b) {
    left = std::min(left, l), top = std::min(top, t), right = std::max(right, r),
    bottom = std::max(bottom, b);
  }
  bool Meets(const Ink& o) const {
    return left < o.right - kSlack && o.left < right - kSlack && top < o.bottom - kSlack &&
           o.top < bottom - kSlack;
  }
};

// What is wrong with a drawn text, or "" when it fits; `ink` gets where its
// lines are drawn, in screen pixels.
inline std::string FitFault(const LaidOutTextDraw& d, Ink* ink) {
  const TTextLayout& layout = *d.layout;
  std::ostringstream fault;
  const float s = d.scale;
  const int boxW = layout.GetBoxWidth(), boxH = layout.GetBoxHeight();
  const float rectH = float(d.rect.bottom - d.rect.top);
  const int viewW = d.viewport.right - d.viewport.left, viewH = d.viewport.bottom - d.viewport.top;
  // Where the layout starts its first line, as its Draw does.
  float yOffset = 0, vShift = 0;
  if (layout.GetFlags() & TTextLayout::kMiddle) {
    yOffset = float(boxH / 2);
    vShift = -float(layout.GetTotalHeight()) / 2.0f;
  } else if (layout.GetFlags() & TTextLayout::kBottom) {
    yOffset = float(boxH);
    vShift = -float(layout.GetTotalHeight());
  }
  float runningY = s * vShift + yOffset;
  const auto& lines = layout.Lines();
  const size_t first = size_t(std::max(0.0f, layout.GetFirstLine()));
  for (size_t i = first; i < lines.size(); ++i) {
    const TTextLine& line = *lines[i];
    if (line.runs.empty() || line.runs.back().xEnd <= line.runs.front().xStart) {
      runningY += float(line.height + d.spacing);
      continue;
    }
    const float drawnBottom = runningY + s * float(layout.GetFontSize());
    if (drawnBottom > rectH || drawnBottom < 0) {
      // A text drawn from a later first line scrolls: its lower lines come later.
      if (first > 0) break;
      fault << "line " << i + 1 << " of " << lines.size() << " is left out below its box; ";
      break;
    }
    const float left =
        float(d.rect.left) + float(line.x) + s * (line.xShift + float(line.runs.front().xStart));
    const float right = float(d.rect.left) + float(line.x) + s * (line.xShift + float(line.runs.back().xEnd));
    const float top = float(d.rect.top) + s * runningY;
    const float bottom = top + s * float(line.height);
    // The box drawn at the scale, about the point its lines are aligned on.
    const int flags = layout.GetFlags();
    const float anchor = flags & TTextLayout::kCenter ? 0.5f : flags & TTextLayout::kRight ? 1.0f : 0.0f;
    const float boxLeft = float(d.rect.left) + anchor * float(boxW) * (1 - s);
    const float boxRight = boxLeft + s * float(boxW);
    if (left < boxLeft - kSlack || right > boxRight + kSlack)
      fault << "line " << i + 1 << " spans " << left << ".." << right << " out of its box " << boxLeft << ".."
            << boxRight << "; ";
    // A line wholly outside the view is clipped away unseen; one partly in it is cut.
    const bool seen = right > 0 && left < float(viewW) && bottom > 0 && top < float(viewH);
    if (seen && (left < -kSlack || right > float(viewW) + kSlack))
      fault << "line " << i + 1 << " spans " << left << ".." << right << " off the " << viewW
            << "-pixel view; ";
    // The line's top holds room above the capitals, its foot room for descenders.
    if (top < float(d.rect.top) - kSlack - 0.15f * s * float(line.height) ||
        bottom > float(d.rect.top + boxH) + kSlack * s + 0.25f * s * line.height)
      fault << "line " << i + 1 << " spans y " << top << ".." << bottom << " out of its box " << d.rect.top
            << ".." << d.rect.top + boxH << "; ";
    if (seen && (top < -kSlack || bottom > float(viewH) + kSlack))
      fault << "line " << i + 1 << " spans y " << top << ".." << bottom << " off the " << viewH
            << "-pixel view; ";
    // The glyphs fill about the line's upper four fifths.
    ink->Add(left + float(d.viewport.left), top + float(d.viewport.top), right + float(d.viewport.left),
             top + 0.8f * s * float(line.height) + float(d.viewport.top));
    runningY += float(line.height + d.spacing);
  }
  return fault.str();
}

// The texts drawn while `draw` runs, each with its ink and what is wrong with
// it; texts drawn into textures are left out.
struct DrawnText {
  std::string text;
  Ink ink;
  std::string fault;
};
inline std::vector<DrawnText> WatchTexts(const std::function<void()>& draw) {
  std::vector<DrawnText> drawn;
  WatchLaidOutTexts([&](const LaidOutTextDraw& d) {
    if (d.toTexture) return;
    DrawnText t;
    t.text = d.layout->GetText().CStr();
    t.fault = FitFault(d, &t.ink);
    drawn.push_back(t);
  });
  draw();
  WatchLaidOutTexts(nullptr);
  return drawn;
}

// Every fault of the drawn texts, and every pair of them that run into each
// other (a button draws its label twice, a pixel apart, as its shadow).
inline std::vector<std::string> Faults(const std::vector<DrawnText>& drawn) {
  std::vector<std::string> faults;
  for (const DrawnText& t : drawn)
    if (!t.fault.empty()) faults.push_back("\"" + t.text + "\": " + t.fault);
  for (size_t i = 0; i < drawn.size(); ++i)
    for (size_t j = i + 1; j < drawn.size(); ++j)
      if (drawn[i].text != drawn[j].text && drawn[i].ink.Meets(drawn[j].ink))
        faults.push_back("\"" + drawn[i].text + "\" runs into \"" + drawn[j].text + "\"");
  return faults;
}

// Texts whose ink covers part of a rectangle (screen pixels), such as a button.
inline std::vector<std::string> Covering(const std::vector<DrawnText>& drawn, const TRect& r) {
  Ink box;
  box.Add(float(r.left), float(r.top), float(r.right), float(r.bottom));
  std::vector<std::string> texts;
  for (const DrawnText& t : drawn)
    if (t.ink.Meets(box)) texts.push_back(t.text);
  return texts;
}

}  // namespace textfit
