// Fuzz target: a markup text as outside input. The first bytes choose the box,
// the alignment and the scroll position; the rest is laid out with the
// built-in default font, measured, hit-tested and drawn into a texture.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/core/Log.h"
#include "engine/display/TPlatformData.h"
#include "engine/render/TRenderer.h"
#include "engine/texture/TTexture.h"
#include "ui/text/TFontTable.h"
#include "ui/text/TTextLayout.h"
#include "ui/text/TZnMiniVecDraw.h"

namespace {

struct World {
  TFontTable table;
  TZnMiniVecDraw draw;
  std::shared_ptr<TTexture> canvas;
  World() {
    SetLogFolder(std::filesystem::temp_directory_path().c_str());
    TRenderer::Instance();
    if (TPlatformData::Instance()->SetDisplay(64, 64, false, true, true, false)) canvas = TTexture::Create(128, 64, true);
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* world = new World();
  if (size < 4) return 0;
  const int width = data[0], height = data[1], flags = data[2] & 15;
  const float first = float(data[3] % 16) / 4.0f;
  const std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
  const TColor colour(0.2f, 0.3f, 0.4f, 1.0f);
  std::unique_ptr<TTextLayout> layout(
      CreateTextLayout(TString(text.data(), unsigned(text.size())), width, height, flags, "", 12, &colour));
  layout->SetFirstLine(first);
  TRect bounds;
  layout->GetBounds(&bounds);
  layout->MaxFirstLine(1.0f, 2);
  for (int y = -4; y < height + 4; y += 7)
    for (int x = -4; x < width + 4; x += 9) layout->UpdateHover(&x, &y, 1);
  if (world->canvas) {
    layout->Draw(TRect(0, 0, 128, 64), 1.0f, 1, 1.0f, world->canvas);
    layout->SetRotation(float(data[3]), 10, 10);
    layout->Draw(TRect(4, 4, 128, 64), 0.75f, 0, 0.5f, world->canvas);
  }
  return 0;
}
