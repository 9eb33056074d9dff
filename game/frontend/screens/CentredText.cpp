#include "game/frontend/screens/CentredText.h"

#include <string>

#include "engine/core/TRect.h"
#include "game/frontend/widgets/PlainText.h"
#include "game/playdraw/GameResources.h"
#include "game/playdraw/LaidOutText.h"
#include "ui/text/TTextLayout.h"

void DrawCentredText(const TString& text, int x, int y, int width, int height, float scale, int spacing,
                     const TColor& colour) {
  TTextLayout* layout = gRes.fonts[kFontCentred].get();
  if (!layout) return;
  layout->SetText(text);
  layout->SetColor(colour);
  layout->SetSize(width, height);
  DrawLaidOutText(*layout, TRect(x, y, x + width, y + height), scale, spacing, 1, nullptr);
}

int CentredTextHeight(const TString& text, int width) {
  TTextLayout* layout = gRes.fonts[kFontCentred].get();
  if (!layout) return 0;
  layout->SetSize(width, 600);
  layout->SetText(text);
  return layout->GetTotalHeight();
}

TString FitPlainTextToBox(const TString& text, int width, int height, float scale, int spacing) {
  TTextLayout* layout = gRes.fonts[kFontCentred].get();
  if (!layout) return PlainTextMarkup(text);
  // Screens ask for the same text every frame: the last answer is kept.
  static std::string lastText;
  static int lastWidth = 0, lastHeight = 0, lastSpacing = 0;
  static float lastScale = 0;
  static TString lastAnswer;
  const std::string plain = text.CStr();
  if (plain == lastText && width == lastWidth && height == lastHeight && scale == lastScale &&
      spacing == lastSpacing && layout == gRes.fonts[kFontCentred].get() && !lastAnswer.IsEmpty())
    return lastAnswer;
  layout->SetSize(width, height);
  const auto fits = [&](const std::string& s) {
    layout->SetText(PlainTextMarkup(TString(s.c_str())));
    return DrawsEveryLine(*layout, height, scale, spacing);
  };
  std::string answer = plain;
  if (!fits(plain)) {
    // The longest start that fits with the dots, cut after a word once a
    // whole word fits.
    std::string best;
    bool wholeWord = false;
    for (size_t end = 1; end <= plain.size(); ++end) {
      if (end < plain.size() && (static_cast<unsigned char>(plain[end]) & 0xC0) == 0x80)
        continue;  // mid-character
      std::string start = plain.substr(0, end);
      while (!start.empty() && start.back() == ' ') start.pop_back();
      if (!fits(start + "...")) break;
      if (end == plain.size() || plain[end] == ' ') {
        best = start;
        wholeWord = true;
      } else if (!wholeWord) {
        best = start;
      }
    }
    answer = best + "...";
  }
  lastText = plain;
  lastWidth = width, lastHeight = height, lastSpacing = spacing, lastScale = scale;
  lastAnswer = PlainTextMarkup(TString(answer.c_str()));
  return lastAnswer;
}
