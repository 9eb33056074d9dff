/*
 * Feeds generated PNG and JPEG files to the decoders and compares the resulting pixels with values
 * known in advance. A test encodes a picture in memory, Put stores it in a temporary folder,
 * LoadPng or LoadJpeg decodes it into the fixture's buffer, and Pixel reads single values back.
 * The buffer is a square whose side is a power of two, with the picture at the top left.
 * PngRowDecoder is driven directly to check decoding in slices. Damaged input must fail and leave
 * no buffer behind.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "TestImages.h"
#include "engine/image/ImageDecoding.h"

namespace fs = std::filesystem;

namespace {

class ImageDecodingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running at the same time out of each other's folder.
    mDir = fs::temp_directory_path() / ("image-test-" + std::to_string(getpid()));
    fs::create_directories(mDir);
  }
  void TearDown() override {
    // The decoders hand out memory that is released with free, which accepts the null left by a
    // failed load.
    free(mPixels);
    fs::remove_all(mDir);
  }
  // Returns the path without the :: prefix. LoadPng and LoadJpeg add it, while tests that open a
  // PngRowDecoder must add it themselves.
  std::string Put(const char* name, const std::vector<uint8_t>& bytes) {
    const std::string path = (mDir / name).string();
    WriteBytes(path, bytes);
    return path;
  }
  // Rows are mSide pixels apart, not mWidth. With side 128, pixel (99, 29) starts at byte (29 *
  // 128 + 99) * 4 = 15244. Valid only after a successful load has set both mPixels and mSide.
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

// The larger side decides: 100 by 30 gives 128. An exact power such as 64 stays as it is, and
// 1025, one past 1024, goes up to 2048.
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
  // Column 100 and row 30 are the first ones outside the picture. Their alpha is zero too, so the
  // padding is fully transparent.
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
  // Index 0 is red and index 1 is blue. The transparency list covers only the first entry, with
  // 128 = 0x80, so blue keeps full alpha.
  TestPng palette{2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {255, 0, 0, 0, 0, 255}, {128}};
  TestPng paletteOpaque{2, 1, PNG_COLOR_TYPE_PALETTE, 8, {0, 1}, {255, 0, 0, 0, 0, 255}, {}};
  TestPng grey{2, 1, PNG_COLOR_TYPE_GRAY, 8, {0x40, 0xC0}};
  TestPng greyAlpha{2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, {0x40, 0x11, 0xC0, 0x22}};
  // The top two bits, 11, are the brightest of four levels and widen to 0xFF; the next two, 01,
  // are a third of that, 0x55.
  TestPng grey2bit{2, 1, PNG_COLOR_TYPE_GRAY, 2, {0b11010000}};
  // Samples are 16 bits with the high byte first, and the expected pixel keeps just that byte:
  // 0x1200 becomes 0x12.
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
    // For the picture one pixel wide this is the same pixel again, which is why its two expected
    // values match.
    EXPECT_EQ(Pixel(c.png.width - 1, 0), c.second);
  }
}

TEST_F(ImageDecodingTest, PngGammaIsCorrectedForTheDisplay) {
  // EncodePng writes a gamma chunk only for a nonzero gamma, so this first file carries none and
  // its value must pass through untouched.
  TestPng png{1, 1, PNG_COLOR_TYPE_GRAY, 8, {0x80}};
  ASSERT_TRUE(LoadPng(Put("plain.png", EncodePng(png))));
  EXPECT_EQ(Pixel(0, 0) & 0xFF, 0x80u);
  // 0x80 is about 0.502 of full scale; raised to 1 / 2.2 that is about 0.73, or 186, which is
  // above the limit of 0xB0 = 176.
  png.gamma = 1.0;  // linear file shown on a 2.2 display gets brighter
  ASSERT_TRUE(LoadPng(Put("gamma.png", EncodePng(png))));
  EXPECT_GT(Pixel(0, 0) & 0xFF, 0xB0u);
  png.gamma = 0.45455;  // already encoded for 2.2: unchanged
  ASSERT_TRUE(LoadPng(Put("gamma22.png", EncodePng(png))));
  // The file's gamma times 2.2 is almost exactly 1, so a rounding step of one is the largest
  // change accepted.
  EXPECT_NEAR(int(Pixel(0, 0) & 0xFF), 0x80, 1);
}

TEST_F(ImageDecodingTest, BadPngFilesFailWithoutABuffer) {
  TestPng png{8, 8, PNG_COLOR_TYPE_RGB, 8, std::vector<uint8_t>(8 * 8 * 3, 7)};
  std::vector<uint8_t> good = EncodePng(png);
  std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() / 2);
  std::vector<uint8_t> corrupt = good;
  // The first 40 bytes keep the signature and header intact, and the last 12 are the closing IEND
  // chunk. Only what lies between is damaged.
  for (size_t i = 40; i < corrupt.size() - 12; ++i) corrupt[i] ^= 0x5A;
  TestPng huge{1, 1, PNG_COLOR_TYPE_GRAY, 8, {0}};
  std::vector<uint8_t> oversized = EncodePng(huge);
  // The width is stored high byte first at offset 16, after 8 signature bytes, 4 length bytes and
  // 4 type bytes.
  oversized[16] = 0x00, oversized[17] = 0x01, oversized[18] = 0x00, oversized[19] = 0x00;  // width 65536
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases = {
      {"short", {0x89, 'P', 'N'}}, {"not a png", std::vector<uint8_t>(64, 'x')},
      {"truncated", truncated},    {"corrupt", corrupt},
      {"oversized", oversized},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(LoadPng(Put("bad.png", bytes)));
    EXPECT_EQ(mPixels, nullptr);
  }
  EXPECT_FALSE(LoadPng((mDir / "missing.png").string()));
}

// A picture decoded a few rows at a time: every pixel as the writer was given
// it, for plain and interlaced files and any slice size, in a buffer of side x
// rows with zero padding; the whole-file form gives the same pixels in its
// square.
TEST_F(ImageDecodingTest, PngDecodedInSlicesGivesTheWrittenPixels) {
  constexpr int kW = 37, kH = 19;  // side 64, rows 32
  auto expected = [](int x, int y) {
    // Red and green never wrap, since 36 * 7 = 252 and 18 * 13 = 234, so neighbouring pixels
    // differ and a shifted row or column shows up. Blue is masked because x * y goes up to 648.
    return 0xFF000000u | uint32_t(x * 7) << 16 | uint32_t(y * 13) << 8 | uint32_t((x * y) & 0xFF);
  };
  TestPng png{kW, kH, PNG_COLOR_TYPE_RGB, 8, {}};
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const uint32_t p = expected(x, y);
      png.rows.insert(png.rows.end(), {uint8_t(p >> 16), uint8_t(p >> 8), uint8_t(p)});
    }
  for (bool interlaced : {false, true}) {
    png.interlaced = interlaced;
    const std::string path = "::" + Put("slices.png", EncodePng(png));
    // Adam7 interlacing goes over the picture seven times, and the decoder counts every row in
    // each pass: 7 * 19 = 133 rows in all.
    const int passes = interlaced ? 7 : 1;
    for (int slice : {1, 5, kH, 1000}) {
      SCOPED_TRACE(testing::Message() << "interlaced " << interlaced << ", slice " << slice);
      PngRowDecoder decoder;
      ASSERT_TRUE(decoder.Open(path.c_str()));
      EXPECT_EQ(decoder.GetSide(), 64);
      EXPECT_EQ(decoder.GetRows(), 32);
      EXPECT_EQ(decoder.RowsLeft(), passes * kH);
      int calls = 0;
      PngRowDecoder::Status status;
      while ((status = decoder.DecodeRows(slice)) == PngRowDecoder::Status::kMore) ++calls;
      ASSERT_EQ(status, PngRowDecoder::Status::kDone);
      // The last call returns kDone and is not in calls, hence the + 1. The right side rounds up:
      // 19 rows in slices of 5 take 4 calls, 133 rows take 27, and a slice of 1000 takes one.
      EXPECT_EQ(calls + 1, (passes * kH + slice - 1) / slice);
      EXPECT_EQ(decoder.RowsLeft(), 0);
      // Taking the pixels passes ownership to the test, which frees them at the end of the loop
      // body.
      uint8_t* slices = decoder.TakePixels();
      ASSERT_NE(slices, nullptr);
      int wrong = 0;
      for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
          const uint8_t* p = slices + (y * 64 + x) * 4;
          const uint32_t got = uint32_t(p[3]) << 24 | uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
          wrong += got != (x < kW && y < kH ? expected(x, y) : 0u);
        }
      EXPECT_EQ(wrong, 0);
      // LoadPng adds the :: prefix itself, so it is stripped here.
      ASSERT_TRUE(LoadPng(path.substr(2)));
      // Both buffers have rows of 64 pixels, so the first 32 rows can be compared as one block of
      // 8192 bytes.
      EXPECT_EQ(memcmp(mPixels, slices, 64 * 32 * 4), 0);
      EXPECT_EQ(Pixel(0, 63), 0u);  // the square's rows below the decoder's
      free(slices);
    }
  }
}

// Damage found part way through stops the slices with a failure and no buffer.
TEST_F(ImageDecodingTest, DamagedPngFailsPartWayThroughItsSlices) {
  TestPng png{128, 128, PNG_COLOR_TYPE_RGB, 8, {}};
  // The unsigned multiplication wraps by design, and the top byte of each step becomes a sample.
  uint32_t noise = 1;  // barely compressible, so the file is read as the rows need it
  for (int i = 0; i < 128 * 128 * 3; ++i)
    png.rows.push_back(uint8_t((noise = noise * 1103515245u + 12345u) >> 24));
  const std::vector<uint8_t> good = EncodePng(png);
  std::vector<uint8_t> truncated(good.begin(), good.begin() + good.size() * 3 / 4);
  std::vector<uint8_t> corrupt = good;
  for (size_t i = good.size() / 2; i < corrupt.size() - 12; ++i) corrupt[i] ^= 0x5A;
  for (const auto& [name, bytes] : {std::pair{"truncated", truncated}, std::pair{"corrupt", corrupt}}) {
    SCOPED_TRACE(name);
    PngRowDecoder decoder;
    // Opening succeeds because the damage lies well behind the header; only the rows can reveal
    // it.
    ASSERT_TRUE(decoder.Open(("::" + Put("cut.png", bytes)).c_str()));
    PngRowDecoder::Status status;
    int slices = 0;
    while ((status = decoder.DecodeRows(4)) == PngRowDecoder::Status::kMore) ++slices;
    EXPECT_EQ(status, PngRowDecoder::Status::kFailed);
    EXPECT_GT(slices, 0);  // the first rows were fine
    EXPECT_EQ(decoder.TakePixels(), nullptr);
    // Failure is final: asking again gives the same status instead of resuming.
    EXPECT_EQ(decoder.DecodeRows(4), PngRowDecoder::Status::kFailed);
  }
  PngRowDecoder unopened;
  EXPECT_EQ(unopened.DecodeRows(1), PngRowDecoder::Status::kFailed);
  EXPECT_FALSE(unopened.Open(("::" + (mDir / "missing.png").string()).c_str()));
  EXPECT_FALSE(unopened.Open(("::" + Put("short.png", {0x89, 'P', 'N'})).c_str()));
}

TEST_F(ImageDecodingTest, JpegKindsGiveOpaqueBlueGreenRedPixels) {
  struct Case {
    const char* name;
    bool grey, progressive;
  };
  for (const Case& c :
       {Case{"baseline", false, false}, Case{"progressive", false, true}, Case{"grey", true, false}}) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(LoadJpeg(Put("k.jpg", EncodeJpeg(40, 20, 200, 100, 50, c.grey, c.progressive))));
    EXPECT_EQ(mWidth, 40);
    EXPECT_EQ(mHeight, 20);
    EXPECT_EQ(mSide, 64);
    // The middle of the 40 by 20 picture, at column 20 and row 10, in a buffer with rows of 64
    // pixels.
    const uint8_t* p = mPixels + (10 * 64 + 20) * 4;
    // EncodeJpeg uses only the red argument for a grey picture, so all three channels should come
    // back as 200. JPEG is lossy, hence the tolerance of 3 below.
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
  // Fails if no start-of-scan marker was found, and keeps the cut below within the data.
  ASSERT_LT(scan + 20, good.size());
  std::vector<uint8_t> truncated(good.begin(), good.begin() + scan + 20);
  EXPECT_TRUE(LoadJpeg(Put("cut.jpg", truncated)));
  // The pointer must be null again before the failing loads, which check that it stays null.
  free(mPixels);
  mPixels = nullptr;

  // Twenty bytes hold the start marker and the JFIF segment, but no frame header, so the picture
  // has no size.
  std::vector<uint8_t> headerOnly(good.begin(), good.begin() + 20);
  std::vector<uint8_t> garbage(300, 0x33);
  // A genuine start marker gets the garbage past a check of the first two bytes.
  garbage[0] = 0xFF, garbage[1] = 0xD8;
  for (const auto& bytes : {std::vector<uint8_t>{}, headerOnly, garbage}) {
    EXPECT_FALSE(LoadJpeg(Put("bad.jpg", bytes)));
    EXPECT_EQ(mPixels, nullptr);
  }
  EXPECT_FALSE(LoadJpeg((mDir / "missing.jpg").string()));
}

}  // namespace
