// Image windows: size from the texture and scale, turned and mirrored
// drawing, covering the layers below, and the script functions that reach them.
#include <png.h>

#include <string>

#include "WidgetFixture.h"
#include "engine/image/TestImages.h"
#include "ui/widgets/TImage.h"

namespace {

// Set-up writes small PNG files into the asset folder and rescans it, so that layout scripts can
// load them by name. Tests then build Bitmap windows from script strings and check their size,
// their flags or the pixels of a drawn frame. Tests that loop over cases push a dialog named 'd'
// and pop it at the end of each pass, so that the next lookup of 'b' finds the new window.
class ImageTest : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    Picture("wide.png", 100, 50);
    Picture("tiny.png", 3, 3);
    Picture("screen.png", kWidth, kHeight);
    // 4x4 in quadrants: red, green / blue, white.
    Picture("quads.png", 4, 4, [](int x, int y) {
      return y < 2 ? (x < 2 ? 0xFF0000u : 0x00FF00u) : (x < 2 ? 0x0000FFu : 0xFFFFFFu);
    });
    // Comes after the last picture is written, so that the scan sees them all.
    Rescan();
  }
  // F needs its own default because a default argument takes no part in template deduction; the
  // captureless lambda converts to that function pointer.
  template <class F = uint32_t (*)(int, int)>
  void Picture(
      const std::string& name, int w, int h, F colour = [](int, int) { return 0x808080u; }) {
    // The files are 8-bit RGB without an alpha channel, so transparency can come only from the
    // layout keys.
    TestPng png{w, h, PNG_COLOR_TYPE_RGB, 8, {}};
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        const uint32_t c = colour(x, y);
        // Three bytes per pixel in the order red, green, blue: 0x00FF00 becomes 0, 255, 0.
        png.rows.insert(png.rows.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
      }
    WriteBytes((mRoot / "assets" / name).string(), EncodePng(png));
  }
  // Null for a missing window and for one that is not an image, which makes the cast valid.
  TImage* Image(const char* name) {
    TWindow* w = Find(name);
    return w && w->IsKindOf(TImage::ClassId()) ? static_cast<TImage*>(w) : nullptr;
  }
};

TEST_F(ImageTest, TheTextureAndScaleSizeTheWindow) {
  struct Case {
    const char* keys;
    int w, h;
    bool loaded;
  } cases[] = {
      {"image = 'wide.png'", 100, 50, true},
      {"image = 'wide.png', scale = 1.5", 150, 75, true},
      {"image = 'wide.png', scale = 1.5, rotate = true", 75, 150, true},
      {"image = 'tiny.png', scale = 0.333", 1, 1, true},
      {"image = 'wide.png', w = 20, h = 30", 100, 50, true},  // a loaded image keeps its own size
      {"image = 'missing.png', w = 20, h = 30", 20, 30, false},
      {"w = 7, h = 8", 7, 8, false},
  };
  // Scale applies to the texture's size, so 100 x 50 at 1.5 gives 150 x 75, and a turn swaps the
  // sides. 3 * 0.333 = 0.999 must give 1, not 0. The w and h keys count only when no image is
  // loaded.
  for (const Case& c : cases) {
    Do(std::string("PushModal('d')  MakeDialog{ Bitmap{ name = 'b', ") + c.keys + " } }");
    TImage* b = Image("b");
    ASSERT_NE(b, nullptr) << c.keys;
    EXPECT_EQ(b->GetWidth(), c.w) << c.keys;
    EXPECT_EQ(b->GetHeight(), c.h) << c.keys;
    EXPECT_EQ(String("ImageLoaded('b')"), c.loaded ? "true" : "false") << c.keys;
    // The flag is set whether or not a texture was loaded.
    EXPECT_TRUE(b->HasFlag(TWindow::kMarker));
    Do("DoPopModal('d')");
  }
}

TEST_F(ImageTest, SetBitmapReplacesTheTextureOfImagesOnly) {
  Do("PushModal('d')  MakeDialog{ Bitmap{ name = 'b', w = 5, h = 5 }, Window{ name = 'plain', w = 5, h = 5 } "
     "}");
  EXPECT_EQ(String("ImageLoaded('b')"), "false");
  Do("_SetBitmap('b', 'wide.png', 2)  _SetBitmap('plain', 'wide.png', 2)");
  EXPECT_EQ(String("ImageLoaded('b')"), "true");
  // 100 x 50 at scale 2, replacing the 5 x 5 of the layout.
  EXPECT_EQ(Image("b")->GetRect(), TRect(0, 0, 200, 100));
  EXPECT_EQ(Find("plain")->GetRect(), TRect(0, 0, 5, 5));
  EXPECT_EQ(String("ImageLoaded('plain')"), "false");
  EXPECT_EQ(String("ImageLoaded('nothing')"), "false");
}

TEST_F(ImageTest, AnOpaqueScreenSizedImageCoversTheLayersBelow) {
  Do("PushModal('opaque')  MakeDialog{ Bitmap{ image = 'screen.png' } }");
  EXPECT_TRUE(mManager->GetTopModal()->HasFlag(TWindow::kFullSize));
  // The same opaque file as before: the alpha key alone keeps the dialog from counting as
  // covering.
  Do("PushModal('see-through')  MakeDialog{ Bitmap{ image = 'screen.png', alpha = true } }");
  EXPECT_FALSE(mManager->GetTopModal()->HasFlag(TWindow::kFullSize));
}

TEST_F(ImageTest, DrawsAtItsOriginMirroredAndTurned) {
  struct Case {
    const char* keys;
    uint32_t topLeft, topRight, bottomLeft;
  } cases[] = {
      {"", 0xFF0000, 0x00FF00, 0x0000FF},
      {"hflip = true", 0x00FF00, 0xFF0000, 0xFFFFFF},
      {"vflip = true", 0x0000FF, 0xFFFFFF, 0xFF0000},
      {"rotate = true", 0x0000FF, 0xFF0000, 0xFFFFFF},  // a quarter turn clockwise
  };
  for (const Case& c : cases) {
    // Scale 4 makes the picture 16 x 16, covering x 40 to 55 and y 30 to 45 in quadrants of 8. The
    // samples lie 4 pixels inside a quadrant, clear of blending at the edges. In a clockwise turn
    // the blue bottom left moves to the top left.
    Do(std::string("PushModal('d')  MakeDialog{ Bitmap{ x = 40, y = 30, image = 'quads.png', scale = 4, ") +
       c.keys + " } }");
    Frame();
    EXPECT_EQ(Pixel(44, 34), c.topLeft) << c.keys;
    EXPECT_EQ(Pixel(52, 34), c.topRight) << c.keys;
    EXPECT_EQ(Pixel(44, 42), c.bottomLeft) << c.keys;
    // These three points lie just left, right and below the picture, where nothing may be drawn.
    EXPECT_EQ(Pixel(39, 34), 0u) << c.keys;
    EXPECT_EQ(Pixel(56, 34), 0u) << c.keys;
    EXPECT_EQ(Pixel(44, 46), 0u) << c.keys;
    Do("DoPopModal('d')");
  }
}

}  // namespace
