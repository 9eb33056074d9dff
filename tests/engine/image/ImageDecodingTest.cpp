#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <filesystem>

#include "TestImages.h"
#include "engine/image/ImageDecoding.h"

namespace fs = std::filesystem;

namespace {

class ImageDecodingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mDir = fs::temp_directory_path() / ("image-test-" + std::to_string(getpid()));
    fs::create_directories(mDir);
  }
  void TearDown() override {
    free(mPixels);
    fs::remove_all(mDir);
  }
  std::string Put(const char* name, const std::vector<uint8_t>& bytes) {
    const std::string path = (mDir / name).string();
    WriteBytes(path, bytes);
    return path;
  }
  uint32_t Pixel(int x, int y) const {  // 0xAARRGGBB read from b,g,r,a bytes
    const uint8_t* p = mPixels + (y * mSide + x) * 4;
    return uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
  }
  bool LoadPng(const std::string& path) {
    return LoadPngImage(("::" + path).c_str(), &mPixels, &mWidth, &mHeight, &mSide, &mHasAlpha);
  }
  bool LoadJpeg(const std::string& path) {
    return LoadJpegImage(("::" + path).c_str(), &mPixels, &mWidth, &mHeight, &mSide);
  }

  fs::path mDir;
  uint8_t* mPixels = nullptr;
  int mWidth = 0, mHeight = 0, mSide = 0;
  bool mHasAlpha = false;
};

TEST(ImageSide, IsTheSmallestPowerOfTwoCoveringBothSides) {
  EXPECT_EQ(ImageSide(1, 1), 1);
  EXPECT_EQ(ImageSide(100, 30), 128);
  EXPECT_EQ(ImageSide(64, 64), 64);
  EXPECT_EQ(ImageSide(1025, 10), 2048);
}

TEST_F(ImageDecodingTest, OpaqueRgbPngFillsTopLeftAndLeavesTheRestZero) {
  TestPng png;
  png.width = 100;
  png.height = 30;
  for (int i = 0; i < 100 * 30; ++i) png.rows.insert(png.rows.end(), {0x10, 0x20, 0x30});
  ASSERT_TRUE(LoadPng(Put("rgb.png", EncodePng(png))));
  EXPECT_EQ(mWidth, 100);
  EXPECT_EQ(mHeight, 30);
  EXPECT_EQ(mSide, 128);
  EXPECT_FALSE(mHasAlpha);
  EXPECT_EQ(Pixel(0, 0), 0xFF102030u);
  EXPECT_EQ(Pixel(99, 29), 0xFF102030u);
  EXPECT_EQ(Pixel(100, 0), 0u);
  EXPECT_EQ(Pixel(0, 30), 0u);
}

TEST_F(ImageDecodingTest, PngKindsConvertToBlueGreenRedAlpha) {
  struct Case {
    const char* name;
    TestPng png;
    bool hasAlpha;
    uint32_t first, second;
  };
  TestPng palette{2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {255, 0, 0, 0, 0, 255}, {128}};
  TestPng paletteOpaque{2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {255, 0, 0, 0, 0, 255}, {}};
  TestPng grey{2, 1, PNG_COLOR_TYPE_GRAY, 8, {0x40, 0xC0}};
  TestPng greyAlpha{2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0x40, 0x11, 0xC0, 0x22}};
  TestPng grey2bit{2, 1, PNG_COLOR_TYPE_GRAY, 2, {0b11010000}};
  TestPng rgba16{1, 1, PNG_COLOR_TYPE_RGB_ALPHA, 16, {0x12, 0x00, 0x34, 0x00, 0x56, 0x00, 0x78, 0x00}};
  const Case cases[] = {
      {"palette with transparency", palette, true, 0x80FF0000u, 0xFF0000FFu},
      {"opaque palette", paletteOpaque, false, 0xFFFF0000u, 0xFF0000FFu},
      {"grey", grey, false, 0xFF404040u, 0xFFC0C0C0u},
      {"grey with alpha", greyAlpha, true, 0x11404040u, 0x22C0C0C0u},
      {"2-bit grey", grey2bit, false, 0xFFFFFFFFu, 0xFF555555u},
      {"16-bit colour with alpha", rgba16, true, 0x78123456u, 0x78123456u},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(LoadPng(Put("kind.png", EncodePng(c.png))));
    EXPECT_EQ(mHasAlpha, c.hasAlpha);
    EXPECT_EQ(Pixel(0, 0), c.first);
    EXPECT_EQ(Pixel(c.png.width - 1, 0), c.second);
  }
}

TEST_F(ImageDecodingTest, PngGammaIsCorrectedForTheDisplay) {
  TestPng png{1, 1, PNG_COLOR_TYPE_GRAY, 8, {0x80}};
  ASSERT_TRUE(LoadPng(Put("plain.png", EncodePng(png))));
  EXPECT_EQ(Pixel(0, 0) & 0xFF, 0x80u);
  png.gamma = 1.0;  // linear file shown on a 2.2 display gets brighter
  ASSERT_TRUE(LoadPng(Put("gamma.png", EncodePng(png))));
  EXPECT_GT(Pixel(0, 0) & 0xFF, 0xB0u);
  png.gamma = 0.45455;  // already encoded for 2.2: unchanged
  ASSERT_TRUE(LoadPng(Put("gamma22.png", EncodePng(png))));
  EXPECT_NEAR(int(Pixel(0, 0) & 0xFF), 0x80, 1);
}

TEST_F(ImageDecodingTest, BadPngFilesFailWithoutABuffer) {
  TestPng png{8, 8, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(8 * 8 * 3, 7)};
  std::vector<uint8_t> good = EncodePng(png);
  std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
  std::vector<uint8_t> corrupt = good;
  for (size_t i = 40; i < corrupt.size() - 12; ++i) corrupt[i] ^= 0x5A;
  TestPng huge{1, 1, PNG_COLOR_TYPE_GRAY, 8, {0}};
  std::vector<uint8_t> oversized = EncodePng(huge);
  oversized[16] = 0x00, oversized[17] = 0x01, oversized[18] = 0x00, oversized[19] = 0x00;  // width 65536
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"short", {0x89, 'P', 'N'}},
      {"not a png", std::vector<uint8_t>(64, 'x')},
      {"truncated", truncated},
      {"corrupt", corrupt},
      {"oversized", oversized},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(LoadPng(Put("bad.png", bytes)));
    EXPECT_EQ(mPixels, nullptr);
  }
  EXPECT_FALSE(LoadPng((mDir / "missing.png").string()));
}

TEST_F(ImageDecodingTest, JpegKindsGiveOpaqueBlueGreenRedPixels) {
  struct Case {
    const char* name;
    bool grey, progressive;
  };
  for (const Case& c : {Case{"baseline", false, false}, Case{"progressive", false, true}, Case{"grey", true, false}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(LoadJpeg(Put("k.jpg", EncodeJpeg(40, 20, 200, 100, 50, c.grey, c.progressive))));
    EXPECT_EQ(mWidth, 40);
    EXPECT_EQ(mHeight, 20);
    EXPECT_EQ(mSide, 64);
    const uint8_t* p = mPixels + (10 * 64 + 20) * 4;
    const int r = c.grey ? 200 : 200, g = c.grey ? 200 : 100, b = c.grey ? 200 : 50;
    EXPECT_NEAR(p[0], b, 3);
    EXPECT_NEAR(p[1], g, 3);
    EXPECT_NEAR(p[2], r, 3);
    EXPECT_EQ(p[3], 255);
    free(mPixels);
    mPixels = nullptr;
  }
}

TEST_F(ImageDecodingTest, TruncatedJpegStillLoadsAndDamagedOnesFail) {
  std::vector<uint8_t> good = EncodeJpeg(64, 64, 10, 20, 30, false, false);
  // Cut a few bytes into the scan, after every table and the frame header.
  size_t scan = 0;
  while (scan + 1 < good.size() && !(good[scan] == 0xFF && good[scan + 1] == 0xDA)) ++scan;
  ASSERT_LT(scan + 20, good.size());
  std::vector<uint8_t> truncated(good.begin(), good.begin() + scan + 20);
  EXPECT_TRUE(LoadJpeg(Put("cut.jpg", truncated)));
  free(mPixels);
  mPixels = nullptr;

  std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 20);
  std::vector<uint8_t> garbage(300, 0x33);
  garbage[0] = 0xFF, garbage[1] = 0xD8;
  for (const auto& bytes : {std::vector<uint8_t>{}, headerOnly, garbage}) {
    EXPECT_FALSE(LoadJpeg(Put("bad.jpg", bytes)));
    EXPECT_EQ(mPixels, nullptr);
  }
  EXPECT_FALSE(LoadJpeg((mDir / "missing.jpg").string()));
}

}  // namespace
