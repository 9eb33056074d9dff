// Fuzz target: a markup text as outside input. A 25-byte head chooses, over
// the whole range each value may take (little-endian): the box width and
// height, the alignment flags, the font size, the scroll position (float),
// the line spacing and the drawing scale (float). The rest is laid out with
// the built-in default font, measured, hit-tested and drawn into a texture.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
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

namespace {

struct Head {
  static constexpr size_t kSize = 25;
  int32_t width, height, flags, fontSize, spacing;
  float first, scale;
};

int32_t Int32(const uint8_t* p) {
  return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

float Float32(const uint8_t* p) {
  const uint32_t bits = uint32_t(Int32(p));
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

Head ReadHead(const uint8_t* p) {
  return Head{Int32(p),      Int32(p + 4),    p[8] & 15,      Int32(p + 9),
              Int32(p + 17), Float32(p + 13), Float32(p + 21)};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World* world = new World();
  if (size < Head::kSize) return 0;
  const Head head = ReadHead(data);
  const std::string text(reinterpret_cast<const char*>(data + Head::kSize), size - Head::kSize);
  const TColor colour(0.2f, 0.3f, 0.4f, 1.0f);
  std::unique_ptr<TTextLayout> layout(CreateTextLayout(TString(text.data(), unsigned(text.size())),
                                                       head.width, head.height, head.flags, "", head.fontSize,
                                                       &colour));
  layout->SetFirstLine(head.first);
  TRect bounds;
  layout->GetBounds(&bounds);
  layout->MaxFirstLine(head.scale, head.spacing);
  // A grid of points across the box and a little beyond, whatever its size.
  for (int64_t gy = -1; gy <= 8; ++gy)
    for (int64_t gx = -1; gx <= 8; ++gx) {
      const int x = int(std::clamp<int64_t>(gx * head.width / 8, INT_MIN, INT_MAX));
      const int y = int(std::clamp<int64_t>(gy * head.height / 8, INT_MIN, INT_MAX));
      layout->UpdateHover(&x, &y, head.spacing);
    }
  if (world->canvas) {
    layout->Draw(TRect(0, 0, 128, 64), head.scale, head.spacing, 1.0f, world->canvas);
    layout->SetRotation(float(data[8]) * 3.0f, 10, 10);
    layout->Draw(TRect(4, 4, 128, 64), 0.75f, 0, 0.5f, world->canvas);
  }
  return 0;
}
