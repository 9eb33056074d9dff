// Fuzz target: a font file as outside input. The font is loaded, every glyph
// (up to a bound) is drawn into pixels with strokes, slant and rotation, and a
// short text is laid out and measured with it.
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
  for (int i = 0; i < font->Count() && i < 64; ++i) {
    draw.SetScale(2.0f, 2.0f * font->FitFactor(i));
    draw.SetStrokes(i % 3 == 0 ? 1.5f : 0.0f, i % 2 ? 0.75f : 0.0f);
    draw.SetItalic(i % 4 == 1);
    draw.SetRotation(i % 5 == 2 ? 0.8f : 1.0f, i % 5 == 2 ? 0.6f : 0.0f);
    draw.DrawGlyph(font->Program(i), font->ProgramSize(i), i % 7, i % 3);
    draw.DrawGlyph(font->Program(i), font->ProgramSize(i), i % 7, i % 3);  // from the cache
  }
  draw.EndText();
  const TColor black(0, 0, 0, 1);
  std::unique_ptr<TTextLayout> layout(CreateTextLayout("Wg <b>fuzz</b>\nAbc", 40, 40, 1, "fuzz", 14, &black));
  TRect bounds;
  layout->GetBounds(&bounds);
  layout->LinkAt(5, 5, 0);
  return 0;
}
