/*
 * Draws one text with a converted font and saves the picture, using the engine's layout and
 * renderer. The font is read and put into a table under the name that the layout then asks for,
 * and the display is set up before the layout is made. The layout's bounds give the size of the
 * picture, the text is drawn into a texture of that size, and the pixels are copied out. That copy
 * lets the layout and the renderer be released before the PNG is written.
 */
#include "RenderCommand.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/TPlatformData.h"
#include "engine/render/TRenderer.h"
#include "engine/texture/TTexture.h"
#include "platform/gfx/SurfacePng.h"
#include "tools/common/ToolFile.h"
#include "ui/text/TFontTable.h"
#include "ui/text/TTextLayout.h"
#include "ui/text/TVecFont.h"
#include "ui/text/TZnMiniVecDraw.h"

namespace mvcfont {
namespace {

constexpr int kMargin = 2;

int Fail(const std::string& reason) {
  std::fprintf(stderr, "mvcfont render: %s\n", reason.c_str());
  return 1;
}

// Black text drawn into a white texture, read back as an image; an empty
// text, or the reason it cannot be drawn. A texture is never larger than the
// display allows, so a text that needs more is refused, not cut.
std::string Draw(const TTextLayout& layout, int width, int height, gfx::ArgbImage* image) {
  const std::shared_ptr<TTexture> texture = TTexture::Create(width, height, true);
  if (!texture || !texture->GetSurface()) return "cannot draw into a texture";
  // The surface can come out smaller than requested, so the real size is checked before any pixel
  // is written.
  const int gotWidth = int(texture->GetSurface()->Width()), gotHeight = int(texture->GetSurface()->Height());
  if (gotWidth < width || gotHeight < height)
    return "the text needs " + std::to_string(width) + " x " + std::to_string(height) +
           " pixels, more than the largest texture (" + std::to_string(gotWidth) + " x " +
           std::to_string(gotHeight) + "); draw a shorter text or a smaller size";
  uint32_t* pixels = nullptr;
  int pitch = 0;
  if (!texture->Lock(&pixels, &pitch)) return "cannot draw into a texture";
  // `pitch` counts pixels, not bytes, because it is added to a 32-bit pointer. Rows are filled one
  // by one, so only the part that is used turns white.
  for (int y = 0; y < height; ++y) std::fill_n(pixels + size_t(y) * size_t(pitch), size_t(width), 0xFFFFFFFFu);
  texture->Unlock();
  layout.Draw(TRect(kMargin, kMargin, width, height), 1.0f, 0, 1.0f, texture);
  // The texture was unlocked for the drawing and is locked again to read the result. Both pointer
  // and pitch are fetched anew, since the earlier ones belong to the lock that ended.
  if (!texture->Lock(&pixels, &pitch)) return "cannot draw into a texture";
  image->width = width;
  image->height = height;
  image->pixels.resize(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y)
    std::copy_n(pixels + size_t(y) * size_t(pitch), size_t(width), image->pixels.begin() + ptrdiff_t(y) * width);
  texture->Unlock();
  return "";
}

}  // namespace

int RunRender(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: mvcfont render FONT.mvec SIZE TEXT OUT.png\n");
    return 2;
  }
  char* end = nullptr;
  const long size = std::strtol(argv[2], &end, 10);
  // The whole argument must be a number: "12px" stops at the p and is refused, and an empty
  // argument leaves `end` at its start.
  if (end == argv[2] || *end != '\0' || size < 1 || size > 1000) {
    std::fprintf(stderr,
                 "mvcfont render: SIZE must be a number of pixels from 1 to 1000\n"
                 "usage: mvcfont render FONT.mvec SIZE TEXT OUT.png\n");
    return 2;
  }
  std::string text, error;
  if (!tool::ReadFile(argv[1], &text, &error)) return Fail(error);
  std::vector<uint8_t> bytes(text.begin(), text.end());
  auto font = std::make_unique<TVecFont>(std::move(bytes));
  if (font->Count() == 0) return Fail(std::string("not an MVC4 font with glyphs: ") + argv[1]);

  TFontTable table;
  table.Insert("render", std::move(font));
  TZnMiniVecDraw renderer;
  TRenderer::Instance();
  if (!TPlatformData::Instance()->SetDisplay(64, 64, false, true, true, false)) return Fail("no software display");
  const TColor black(0, 0, 0, 1);
  std::unique_ptr<TTextLayout> layout(CreateTextLayout(argv[3], 1 << 24, int(size) * 2, 0, "render", int(size), &black));
  TRect bounds;
  layout->GetBounds(&bounds);
  // Adds the margin on both sides and a quarter of the size as spare room on the right: at size 40
  // a right bound of 100 gives 100 + 4 + 10 = 114. The limits keep an empty text from asking for a
  // tiny texture and a very long one from asking for a huge one.
  const int width = std::clamp(bounds.right + 2 * kMargin + int(size) / 4, 8, 16384);
  const int height = std::clamp(bounds.bottom + 2 * kMargin, 8, 4096);
  gfx::ArgbImage image;
  const std::string failure = Draw(*layout, width, height, &image);
  // The layout goes before the renderer, and both go before the failure is looked at, so each
  // outcome of the drawing takes the same way out.
  layout.reset();
  TRenderer::Destroy();
  if (!failure.empty()) return Fail(failure);
  if (!gfx::WritePng(argv[4], image)) return Fail(std::string("cannot write ") + argv[4]);
  return 0;
}

}  // namespace mvcfont
