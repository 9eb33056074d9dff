// Fuzz target: a font file as outside input. The font is loaded, every glyph
// (up to a bound) is drawn into pixels with strokes, slant and rotation at
// scales from a speck to the largest a text reaches (a 10000-pixel size in a
// font of the smallest line box), and a short text is laid out and measured
// with it at the smallest and the largest font size.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/core/Log.h"
#include "ui/text/TFontTable.h"
#include "ui/text/TTextLayout.h"
#include "ui/text/TVecFont.h"
#include "ui/text/TZnMiniVecDraw.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool logged = [] {
    SetLogFolder(std::filesystem::temp_directory_path().c_str());
    return true;
  }();
  (void)logged;
  TFontTable table;
  TZnMiniVecDraw draw;
  TVecFont* font = table.Insert("fuzz", std::make_unique<TVecFont>(std::vector<uint8_t>(data, data + size)));
  std::vector<uint32_t> pixels(96 * 64, 0xFFFFFFFFu);
  draw.SetColor(1, TColor(0, 0, 0, 1), 1.0f);
  draw.BeginPixels(8, 40, pixels.data(), 96, 64, 96);
  constexpr float kScales[] = {0.01f, 2.0f, 60.0f, 2000.0f, 32000.0f};
  for (int i = 0; i < font->Count() && i < 64; ++i) {
    const float scale = kScales[i % 5];
    draw.SetScale(scale, scale * font->FitFactor(i));
    draw.SetStrokes(i % 3 == 0 ? 1.5f : 0.0f, i % 2 ? 0.75f : 0.0f);
    draw.SetItalic(i % 4 == 1);
    draw.SetRotation(i % 5 == 2 ? 0.8f : 1.0f, i % 5 == 2 ? 0.6f : 0.0f);
    draw.DrawGlyph(font->Program(i), font->ProgramSize(i), i % 7, i % 3);
    draw.DrawGlyph(font->Program(i), font->ProgramSize(i), i % 7, i % 3);  // from the cache
  }
  draw.EndText();
  const TColor black(0, 0, 0, 1);
  for (int fontSize : {1, 14, TTextLayout::kMaxFontSize}) {
    std::unique_ptr<TTextLayout> layout(
        CreateTextLayout("Wg <b>fuzz</b>\nAbc", 40, 40, 1, "fuzz", fontSize, &black));
    TRect bounds;
    layout->GetBounds(&bounds);
    layout->LinkAt(5, 5, 0);
  }
  return 0;
}
