/*
 * Checks how textures are keyed, loaded, padded, locked and restored, on a fake host whose answers
 * the tests can change. The fixture writes the pictures, and Get shares one texture per key for as
 * long as someone holds it, so a test that wants a second load must drop its references or use
 * another key. Pixel checks mostly go through Lock, which hands out 0xAARRGGBB values even when
 * the surface is 16-bit. Release drops the surface but keeps the texture object, and Restore
 * builds the surface again.
 */
#include "TextureFixture.h"
#include "engine/texture/SurfaceConversion.h"
#include "engine/texture/TDxTextureData.h"
#include "engine/texture/TTexture.h"
#include "engine/texture/TTextureLoad.h"
#include "platform/gfx/PixelFormat.h"
#include "support/TexturePixels.h"

namespace {

// The cast is unchecked and relies on the texture's data being of this type. It gives the tests
// the surface itself, which they need for raw bytes and to see whether it was released.
TDxTextureData* Data(const TTextureRef& texture) {
  return static_cast<TDxTextureData*>(texture->GetData());
}

// Flags become letters before ":tex", so the same file with other flags is a separate texture.
// FileKey turns backslashes into slashes, while MaskedKey leaves the name as given.
TEST(TextureKeys, FollowNameFlagsAndKind) {
  EXPECT_STREQ(TTexture::FileKey("art\\ball.png", 0, false).CStr(), "art/ball.png:tex");
  EXPECT_STREQ(TTexture::FileKey("a.png", TTexture::kForceAlpha | TTexture::kMipmaps, false).CStr(),
               "a.png:a:m:tex");
  EXPECT_STREQ(TTexture::FileKey("cursor", 0, true).CStr(), "cursor:s:tex");
  EXPECT_STREQ(TTexture::MaskedKey("a\\b.jpg", "m.jpg", TTexture::kMipmaps).CStr(), "a\\b.jpg:m.jpg:m:tex");
}

// Every layout the texture code asks for, with bytes worked out by hand from
// the channel masks: the pixel is blue 0x40, green 0x80, red 0xFF, alpha 0x80,
// followed by a white one that must come through untouched.
TEST(SurfacePixels, EveryTextureLayoutWithKnownBytes) {
  struct Case {
    gfx::GfxFormat format;
    bool keepAlpha;
    std::vector<uint8_t> raw;  // the first pixel as stored
    uint32_t back;             // the first pixel read back, as 0xAARRGGBB
    uint32_t white;            // the second one read back
  };
  // Narrow formats keep the top bits of each channel, and reading back fills the low bits with
  // zeros. In 5-6-5, red 0xFF is stored as 31 and returns as 0xF8, and white returns as F8FCF8.
  const Case cases[] = {
      {gfx::GfxFormat::A8R8G8B8, true, {0x40, 0x80, 0xFF, 0x80}, 0x80FF8040, 0xFFFFFFFF},
      {gfx::GfxFormat::A8R8G8B8, false, {0x40, 0x80, 0xFF, 0xFF}, 0xFFFF8040, 0xFFFFFFFF},
      {gfx::GfxFormat::X8R8G8B8, false, {0x40, 0x80, 0xFF}, 0xFFFF8040, 0xFFFFFFFF},
      {gfx::GfxFormat::R8G8B8, false, {0x40, 0x80, 0xFF}, 0xFFFF8040, 0xFFFFFFFF},
      // 5-6-5: red 31, green 32, blue 8 -> 0xFC08
      {gfx::GfxFormat::R5G6B5, false, {0x08, 0xFC}, 0xFFF88040, 0xFFF8FCF8},
      // 1-5-5-5: red 31, green 16, blue 8 -> 0x7E08
      {gfx::GfxFormat::X1R5G5B5, false, {0x08, 0x7E}, 0xFFF88040, 0xFFF8F8F8},
      // 4-4-4-4: alpha 8, red 15, green 8, blue 4 -> 0x8F84; without alpha all alpha bits set
      {gfx::GfxFormat::A4R4G4B4, true, {0x84, 0x8F}, 0x80F08040, 0xF0F0F0F0},
      {gfx::GfxFormat::A4R4G4B4, false, {0x84, 0xFF}, 0xFFF08040, 0xFFF0F0F0},
  };
  const uint8_t bgra[8] = {0x40, 0x80, 0xFF, 0x80, 0xFF, 0xFF, 0xFF, 0xFF};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.format) << (c.keepAlpha ? " alpha" : ""));
    const gfx::GfxPixelFormat format = gfx::DescribeFormat(c.format);
    ASSERT_TRUE(CanConvertSurfacePixels(format));
    const size_t size = format.bitCount / 8;
    // The filler 0x5A differs from the expected bytes, so a byte that was not written shows up.
    std::vector<uint8_t> stored(2 * size, 0x5A);
    WriteSurfaceRow(format, bgra, stored.data(), 2, c.keepAlpha);
    // Only the listed bytes are compared. X8R8G8B8 lists three of its four, which leaves the
    // unused one open.
    EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.begin() + c.raw.size()), c.raw);
    uint8_t read[8];
    ReadSurfaceRow(format, stored.data(), read, 2, c.keepAlpha);
    EXPECT_EQ(uint32_t(read[3]) << 24 | uint32_t(read[2]) << 16 | uint32_t(read[1]) << 8 | read[0], c.back);
    EXPECT_EQ(uint32_t(read[7]) << 24 | uint32_t(read[6]) << 16 | uint32_t(read[5]) << 8 | read[4], c.white);
  }
}

TEST_F(TextureTest, SameNameSharesWhileHeldAndLoadsAgainAfterwards) {
  PutPicture("ball.png", SolidPng(8, 8, 0x112233FF));
  TTextureRef first = TTexture::Get("ball.png");
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(TTexture::Get("ball.png"), first);
  EXPECT_EQ(TTexture::Find("ball.png:tex"), first);
  // Watches the texture without holding it. It expires with the last reference, which shows that
  // the registry does not keep textures alive.
  std::weak_ptr<TTexture> weak = first;
  first.reset();
  EXPECT_TRUE(weak.expired());
  EXPECT_EQ(TTexture::Find("ball.png:tex"), nullptr);
  TTextureRef again = TTexture::Get("ball.png");
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->GetWidth(), 8);
}

// Each side grows to the next power of two, 100 to 128 and 30 to 32, and the padding is half of
// what was added: 14 and 1. GetWidth and GetHeight give the picture's size, GetSize the surface's.
TEST_F(TextureTest, ImageSitsInAPowerOfTwoSurfaceWithPadding) {
  PutPicture("wide.png", SolidPng(100, 30, 0x80402010));
  TTextureRef texture = TTexture::Get("wide.png");
  ASSERT_NE(texture, nullptr);
  TTextureData* data = texture->GetData();
  EXPECT_EQ(texture->GetWidth(), 100);
  EXPECT_EQ(texture->GetHeight(), 30);
  EXPECT_EQ(data->mSurfaceWidth, 128);
  EXPECT_EQ(data->mSurfaceHeight, 32);
  EXPECT_EQ(data->mPadX, 14);
  EXPECT_EQ(data->mPadY, 1);
  int w = 0, h = 0;
  texture->GetSize(&w, &h);
  EXPECT_EQ(w, 128);
  EXPECT_EQ(h, 32);
  EXPECT_TRUE(texture->HasAlpha());  // alpha follows the picture

  mHost.mSquare = true;
  // The alpha flag changes the key. With the plain name, Get would return the texture still held
  // above, made before the host asked for squares. Now both sides are 128, and (128 - 30) / 2 =
  // 49.
  TTextureRef square = TTexture::Get("wide.png", TTexture::kForceAlpha);
  ASSERT_NE(square, nullptr);
  EXPECT_EQ(square->GetData()->mSurfaceHeight, 128);
  EXPECT_EQ(square->GetData()->mPadY, 49);
}

// The name stored in the data is the file that was found, with its extension, not the name asked
// for. When both files exist the PNG wins.
TEST_F(TextureTest, NamesWithoutExtensionTryPngThenJpeg) {
  PutPicture("only.jpg", EncodeJpeg(4, 4, 10, 20, 30, false, false));
  TTextureRef jpeg = TTexture::Get("only");
  ASSERT_NE(jpeg, nullptr);
  EXPECT_STREQ(jpeg->GetData()->mName.CStr(), "only.jpg");
  EXPECT_FALSE(jpeg->HasAlpha());

  PutPicture("both.png", SolidPng(2, 2, 0xFFFFFFFF));
  PutPicture("both.jpg", EncodeJpeg(4, 4, 10, 20, 30, false, false));
  TTextureRef png = TTexture::Get("both");
  ASSERT_NE(png, nullptr);
  EXPECT_STREQ(png->GetData()->mName.CStr(), "both.png");

  EXPECT_EQ(TTexture::Get("missing.png"), nullptr);
  EXPECT_EQ(TTexture::Get("missing"), nullptr);
}

// A texture made in slices is the one Get makes, pixel for pixel, on plain
// and square-only hosts; it enters the registry only when complete, and a
// live one is taken as it is.
TEST_F(TextureTest, LoadInSlicesMakesWhatGetMakes) {
  TestPng png{100, 30, PNG_COLOR_TYPE_RGB_ALPHA, 8, {}};
  // Red and green encode the position, so a misplaced row or column changes the result. The
  // largest values, 99 * 2 = 198 and 29 * 8 = 232, still fit in a byte.
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 100; ++x) png.rows.insert(png.rows.end(), {uint8_t(x * 2), uint8_t(y * 8), 77, 200});
  PutPicture("wide.png", EncodePng(png));
  PutPicture("only.jpg", EncodeJpeg(4, 4, 10, 20, 30, false, false));
  struct Case {
    const char* name;
    bool square;
    int calls;  // Continue calls of 400 pixels each
  };
  // 100 * 30 = 3,000 pixels at 400 a call take 7.5, so 8 calls; the 16 pixels of the JPEG take
  // one.
  for (const Case& c : {Case{"wide.png", false, 8}, Case{"wide", true, 8}, Case{"only", false, 1}}) {
    SCOPED_TRACE(c.name);
    mHost.mSquare = c.square;
    std::vector<uint32_t> slicedPixels;
    int surfaceWidth = 0, surfaceHeight = 0;
    {
      // The block ends the life of the loads and their texture. Otherwise the Get after it would
      // return this same texture, and the comparison would prove nothing.
      TTextureLoad load(c.name);
      int calls = 0;
      while (!load.IsDone()) {
        EXPECT_EQ(TTexture::Find(TTexture::FileKey(c.name, 0, false)), nullptr);
        EXPECT_GT(load.Continue(400), 0);
        ++calls;
      }
      EXPECT_EQ(calls, c.calls);
      const TTextureRef& sliced = load.GetTexture();
      ASSERT_NE(sliced, nullptr);
      EXPECT_EQ(TTexture::Get(c.name), sliced);
      TTextureLoad again(c.name);
      // 0 means no work was done, because the live texture was taken over.
      EXPECT_EQ(again.Continue(400), 0);
      EXPECT_EQ(again.GetTexture(), sliced);
      slicedPixels = SurfacePixels(sliced);
      surfaceWidth = sliced->GetData()->mSurfaceWidth;
      surfaceHeight = sliced->GetData()->mSurfaceHeight;
    }
    TTextureRef whole = TTexture::Get(c.name);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole->GetData()->mSurfaceWidth, surfaceWidth);
    EXPECT_EQ(whole->GetData()->mSurfaceHeight, surfaceHeight);
    EXPECT_EQ(SurfacePixels(whole), slicedPixels);
    if (c.square) {
      EXPECT_EQ(surfaceHeight, 128);
      // The index is row * 128 + column. The picture starts at the surface's first pixel, so (99,
      // 29) is its last one, and row 127 below is empty padding.
      EXPECT_EQ(slicedPixels[29 * 128 + 99], 0xC8C6E84Du);  // (99, 29): r 198, g 232, b 77, alpha 200
      EXPECT_EQ(slicedPixels[127 * 128 + 99], 0u);
    }
  }
  TTextureLoad missing("missing");
  // One call is enough to find that no file exists; the load is then done, with a null texture.
  missing.Continue(400);
  EXPECT_TRUE(missing.IsDone());
  EXPECT_EQ(missing.GetTexture(), nullptr);
}

TEST_F(TextureTest, MoreThan1024PixelsNeedsTheSlowOption) {
  PutPicture("long.png", SolidPng(1025, 10, 0xFFFFFFFF));
  EXPECT_EQ(TTexture::Get("long.png"), nullptr);
  // The suffix lifts the limit but gives a plain surface. The width still grows to a power of two,
  // from 1025 to 2048.
  TTextureRef slow = TTexture::Get("long.png?slow");
  ASSERT_NE(slow, nullptr);
  EXPECT_TRUE(slow->IsPlainSurface());
  EXPECT_EQ(slow->GetData()->mSurfaceWidth, 2048);
}

// The mask's red, 0x40, replaces the picture's alpha, giving 0x40102030. The mask's own alpha of 0
// plays no part. The 16x16 mask does not fit the 4x4 picture and is left out, so alpha stays 0xFF.
TEST_F(TextureTest, MaskRedBecomesAlphaOnlyWhenSidesMatch) {
  PutPicture("colour.png", SolidPng(4, 4, 0x102030FF));
  PutPicture("mask.png", SolidPng(4, 4, 0x40000000));
  PutPicture("bigmask.png", SolidPng(16, 16, 0x40000000));
  uint32_t* pixels = nullptr;
  int pitch = 0;

  TTextureRef masked = TTexture::GetMasked("colour.png", "mask");  // extension found by trying
  ASSERT_NE(masked, nullptr);
  ASSERT_TRUE(masked->Lock(&pixels, &pitch));
  EXPECT_EQ(pixels[0], 0x40102030u);
  masked->Unlock();

  TTextureRef other = TTexture::GetMasked("colour.png", "bigmask.png");
  ASSERT_NE(other, nullptr);
  ASSERT_TRUE(other->Lock(&pixels, &pitch));
  EXPECT_EQ(pixels[0], 0xFF102030u);
  other->Unlock();
}

TEST_F(TextureTest, SixteenBitSurfacesLockThroughAConversionBuffer) {
  TFakeTextureHost host16(16);
  TTextureHost::SetCurrent(&host16);
  TTextureRef texture = TTexture::Create(6, 4, false);
  ASSERT_NE(texture, nullptr);
  TDxTextureData* data = Data(texture);
  EXPECT_EQ(data->GetSurface()->Format(), gfx::GfxFormat::R5G6B5);
  uint32_t* pixels = nullptr;
  int pitch = 0;
  ASSERT_TRUE(texture->Lock(&pixels, &pitch));
  // The pitch counts pixels, not bytes, and covers the whole surface width, not the 6 pixels asked
  // for.
  EXPECT_EQ(pitch, data->mSurfaceWidth);
  EXPECT_EQ(pixels[0], 0xFF000000u);  // cleared, alpha 255 without the alpha flag
  pixels[1] = 0xFFFF8040u;
  // The changes reach the 16-bit surface here; until then they are only in the conversion buffer.
  texture->Unlock();
  // Written back keeping each channel's top bits: 5-6-5.
  const uint8_t* raw = data->GetSurface()->Row(0) + 2;
  // 0xFF >> 3 = 0x1F, 0x80 >> 2 = 0x20 and 0x40 >> 3 = 0x08. The raw pointer starts 2 bytes in, at
  // the second pixel, and the low byte comes first.
  EXPECT_EQ(raw[0] | raw[1] << 8, (0x1F << 11) | (0x20 << 5) | 0x08);
  ASSERT_TRUE(texture->Lock(&pixels, &pitch));
  EXPECT_EQ(pixels[1], 0xFFF88040u);
  texture->Unlock();
}

TEST_F(TextureTest, RestoreReloadsFilesAndLeavesCreatedTexturesEmpty) {
  PutPicture("pic.png", SolidPng(4, 4, 0xAABBCCFF));
  TTextureRef file = TTexture::Get("pic.png");
  TTextureRef created = TTexture::Create(8, 8, true);
  ASSERT_NE(file, nullptr);
  ASSERT_NE(created, nullptr);
  uint32_t* pixels = nullptr;
  int pitch = 0;
  ASSERT_TRUE(created->Lock(&pixels, &pitch));
  pixels[0] = 0x12345678;
  created->Unlock();

  // Both textures stay valid objects without a surface. RestoreAll can read the file again, but it
  // has no source for pixels written by hand, so 0x12345678 is lost and the new surface is blank.
  mManager.ReleaseAll();
  EXPECT_EQ(Data(file)->GetSurface(), nullptr);
  EXPECT_EQ(Data(created)->GetSurface(), nullptr);
  mManager.RestoreAll();

  ASSERT_TRUE(file->Lock(&pixels, &pitch));
  EXPECT_EQ(pixels[0], 0xFFAABBCCu);
  file->Unlock();
  ASSERT_TRUE(created->Lock(&pixels, &pitch));
  EXPECT_EQ(pixels[0], 0u);
  created->Unlock();
  EXPECT_EQ(mHost.mLostCount, 0);
}

TEST_F(TextureTest, RestoreOfADamagedFileMarksTheDeviceLostOnlyWhileTheFileExists) {
  PutPicture("gone.png", SolidPng(4, 4, 0xFFFFFFFF));
  TTextureRef texture = TTexture::Get("gone.png");
  ASSERT_NE(texture, nullptr);
  // Three bytes that are not a picture: the file exists but cannot be decoded, so Restore fails
  // and reports the device lost.
  PutPicture("gone.png", {1, 2, 3});
  texture->Release();
  texture->Restore();
  EXPECT_EQ(mHost.mLostCount, 1);
  // Name entry and file both go, so the next Restore finds nothing to load and adds no report.
  RemoveNameEntry("gone.png");
  std::filesystem::remove(mDir / "gone.png");
  texture->Restore();
  EXPECT_EQ(mHost.mLostCount, 1);
}

// A created texture has no file name, yet it gets a key and can be found by it while held. The
// registry is empty once the last reference is gone, and without a device Create returns null.
TEST_F(TextureTest, CreatedTexturesLeaveTheRegistryWithTheirLastHolder) {
  TTextureRef created = TTexture::Create(4, 4, false);
  ASSERT_NE(created, nullptr);
  const TString key = created->GetKey();
  EXPECT_NE(key.Find(":tex:r"), -1);
  EXPECT_EQ(TTexture::Find(key), created);
  created.reset();
  EXPECT_EQ(mManager.EntryCount(), 0u);

  mHost.mHasDevice = false;
  EXPECT_EQ(TTexture::Create(4, 4, false), nullptr);
}

TEST_F(TextureTest, PlainSurfacesBlitToTheScreen) {
  PutPicture("plain.png", SolidPng(4, 4, 0x00FF00FF));
  TTextureRef plain = TTexture::Get("plain.png?simple");
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->IsPlainSurface());
  EXPECT_FALSE(Data(plain)->mUtilityCreated);
  // The 4x4 picture covers columns 10 to 13, so column 14 is the first one that must stay black.
  plain->Blit(10, 20, nullptr, nullptr);
  EXPECT_EQ(mHost.mScreen->ReadArgb(10, 20) & 0xFFFFFF, 0x00FF00u);
  EXPECT_EQ(mHost.mScreen->ReadArgb(14, 20) & 0xFFFFFF, 0u);
}

}  // namespace
