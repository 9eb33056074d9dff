/*
 * Turns picture files into display surfaces and keeps enough about them to build them again. A
 * load splits the options from the name, decodes to 32-bit pixels, and passes them through
 * MakeSurface, which creates the surface, uploads to it and records the name; the sliced load
 * joins the same path after its last row. The flags choose between a library-made texture and a
 * plain surface, and mUtilityCreated remembers which, because Upload fills the two differently.
 * Lock and Unlock must be paired, since a converted lock reaches the surface only in Unlock.
 * Restore starts from the recorded name, or from the size alone.
 */
#include "engine/texture/TDxTextureData.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/Log.h"
#include "engine/files/TFile.h"
#include "engine/image/ImageDecoding.h"
#include "engine/texture/SurfaceConversion.h"
#include "engine/texture/TTexture.h"
#include "engine/texture/TTextureHost.h"
#include "platform/gfx/GfxD3dx.h"
#include "platform/gfx/PixelFormat.h"

namespace {

constexpr int kMaxTextureSide = 1024;

// Doubles from `least`, so the result is a power of two only if `least` is one: 300 gives 512, and
// 1 with a least of 2 gives 2.
int PowerOfTwoAtLeast(int value, int least = 1) {
  int side = least;
  while (side < value) side <<= 1;
  return side;
}

bool Contains(const TString& text, const char* part) {
  return text.Find(part) >= 0;
}

// The extension may stand anywhere in the name, not just at its end.
bool HasImageExtension(const TString& name) {
  return Contains(name, ".png") || Contains(name, ".jpg");
}

// Owns a decoded picture buffer.
struct PictureBuffer {
  // Must be a malloc block: MakeSurface may realloc it and stores the new address back here, so
  // the destructor frees whichever block is current.
  uint8_t* pixels = nullptr;
  ~PictureBuffer() { free(pixels); }
};

// Decodes by extension; false for a name with neither.
bool DecodePicture(const TString& path, PictureBuffer* buffer, int* width, int* height, int* side,
                   bool* hasAlpha) {
  *hasAlpha = false;
  // ".png" wins when a name holds both extensions. The JPEG path leaves *hasAlpha false.
  if (Contains(path, ".png")) return LoadPngImage(path, &buffer->pixels, width, height, side, hasAlpha);
  if (Contains(path, ".jpg")) return LoadJpegImage(path, &buffer->pixels, width, height, side);
  return false;
}

// Decides whether Lock can hand out surface memory directly: only this layout needs no conversion
// for its caller.
bool IsArgb32(const gfx::GfxPixelFormat& f) {
  return f.bitCount == 32 && f.redMask == 0xFF0000 && f.greenMask == 0xFF00 && f.blueMask == 0xFF &&
         f.alphaMask == 0xFF000000u;
}

// The texture format for alpha plain surfaces, chosen once per display and depth.
struct FormatCache {
  bool valid = false;
  int depth = 0;
  bool found = false;
  gfx::GfxPixelFormat format;
} gFormatCache;

// Picks a format with alpha bits at exactly this depth, or null if there is none. The pointer
// leads into the shared cache, so a call with another depth, or ClearFormatCache, changes what it
// points to.
const gfx::GfxPixelFormat* AlphaTextureFormat(int depth) {
  if (!gFormatCache.valid || gFormatCache.depth != depth) {
    // Marked valid before the search, so that finding nothing is remembered too and not searched
    // for again at this depth.
    gFormatCache = FormatCache{true, depth, false, {}};
    static const gfx::GfxFormat kTextureFormats[] = {gfx::GfxFormat::A8R8G8B8, gfx::GfxFormat::X8R8G8B8,
                                                     gfx::GfxFormat::R5G6B5, gfx::GfxFormat::X1R5G5B5,
                                                     gfx::GfxFormat::A4R4G4B4};
    for (gfx::GfxFormat candidate : kTextureFormats) {
      const gfx::GfxPixelFormat f = gfx::DescribeFormat(candidate);
      if (!f.alphaMask || int(f.bitCount) != depth) continue;
      // The first match is taken as it is. A later one replaces it only with strictly more alpha
      // bits and at least 3 blue bits; on a tie the earlier one stays.
      if (!gFormatCache.found || (std::popcount(f.alphaMask) > std::popcount(gFormatCache.format.alphaMask) &&
                                  std::popcount(f.blueMask) >= 3)) {
        gFormatCache.format = f;
        gFormatCache.found = true;
      }
    }
  }
  return gFormatCache.found ? &gFormatCache.format : nullptr;
}

// Callers may pass any result, success included: only exhausted video memory is passed on to the
// host.
void ReportResult(gfx::GfxResult result) {
  if (result == gfx::DDERR_OUTOFVIDEOMEMORY)
    if (TTextureHost* host = TTextureHost::Get()) host->OnOutOfVideoMemory();
}

}  // namespace

// A PNG being decoded in slices, and what Load would try after it fails.
struct TDxTextureData::PendingLoad {
  PngRowDecoder decoder;
  // Kept apart because MakeSurface reports the path alone but records path plus options for
  // Restore.
  TString path, options;
  TString fallback;  // the JPEG name when the PNG's name was made up from a bare name
};

void TDxTextureData::ClearFormatCache() {
  gFormatCache = FormatCache{};
}

// Constructor and destructor are defined here because unique_ptr can delete a PendingLoad only
// where the type is complete.
TDxTextureData::TDxTextureData() = default;
TDxTextureData::~TDxTextureData() = default;

// Splits at the last '?', which stays with the options so that they can be appended to another
// name unchanged. A name without options leaves the flags as earlier calls set them.
TString TDxTextureData::TakeOptions(const TString& nameIn, TString* options) {
  const int question = nameIn.FindChar('?', TString::kBackwards);
  if (question < 0) {
    *options = TString();
    return nameIn;
  }
  *options = nameIn.Mid(question);
  if (Contains(*options, "slow")) mFlags |= 0x30;
  if (Contains(*options, "simple")) mFlags |= kPlainSurface;
  // Asking for alpha by name also drops kAlphaFromImage; otherwise MakeSurface would overrule the
  // request for a picture that has no alpha.
  if (Contains(*options, "alpha")) mFlags = uint8_t((mFlags | kAlpha) & ~kAlphaFromImage);
  if (Contains(*options, "mipmap")) mFlags |= kMipmaps;
  return nameIn.Mid(0, question);
}

// A bare name is retried with each extension, the options moved behind it: "tree?alpha" becomes
// "tree.png?alpha", then "tree.jpg?alpha". The recursion ends because the new name has an
// extension. A bare mask name is resolved the same way, but JPEG first.
bool TDxTextureData::Load(const TString& nameIn, const TString& maskName) {
  TString options;
  const TString name = TakeOptions(nameIn, &options);
  if (!FileExists(name) && !HasImageExtension(name))
    return Load(name + ".png" + options, maskName) || Load(name + ".jpg" + options, maskName);
  if (!maskName.IsEmpty() && !FileExists(maskName) && !HasImageExtension(maskName))
    return Load(nameIn, maskName + ".jpg") || Load(nameIn, maskName + ".png");
  // By now each name either exists or carries an extension; a file that exists without one still
  // fails in DecodePicture.
  return LoadFile(name, options, maskName);
}

bool TDxTextureData::LoadFile(const TString& path, const TString& options, const TString& maskName) {
  PictureBuffer colour;
  int width = 0, height = 0, side = 0;
  bool hasAlpha = false;
  if (!DecodePicture(path, &colour, &width, &height, &side, &hasAlpha)) return false;

  // A mask name without a picture extension is ignored, whereas a mask that is named properly but
  // cannot be decoded fails the whole load.
  if (!maskName.IsEmpty() && HasImageExtension(maskName)) {
    PictureBuffer mask;
    int maskWidth = 0, maskHeight = 0, maskSide = 0;
    bool maskAlpha = false;
    if (!DecodePicture(maskName, &mask, &maskWidth, &maskHeight, &maskSide, &maskAlpha)) return false;
    // Pixels are matched by index, so the mask counts only if its decoded side is the same. Its
    // red byte becomes the alpha; with another side the picture keeps its own.
    if (maskSide == side) {
      for (size_t i = 0, n = size_t(side) * side; i < n; ++i)
        colour.pixels[i * 4 + 3] = mask.pixels[i * 4 + 2];
    }
  }
  return MakeSurface(path, options, maskName, &colour.pixels, width, height, side, side, hasAlpha);
}

bool TDxTextureData::MakeSurface(const TString& path, const TString& options, const TString& maskName,
                                 uint8_t** pixels, int width, int height, int side, int rows, bool hasAlpha) {
  // Has to come before CreateSurface, which reads kAlpha to choose the format.
  if (mFlags & kAlphaFromImage) mFlags = uint8_t(hasAlpha ? mFlags | kAlpha : mFlags & ~kAlpha);
  TTextureHost* host = TTextureHost::Get();
  const bool square = host && host->RequiresSquareTextures() && !(mFlags & kPlainSurface);
  // The decoder has already fixed the width at `side`; only the height is chosen here. A picture
  // 100 rows high with a side of 512 gets 128 rows, or 512 where the host wants squares.
  const int surfaceHeight = square ? side : PowerOfTwoAtLeast(height);
  if (!(mFlags & kNoSizeLimit) && (side > kMaxTextureSide || surfaceHeight > kMaxTextureSide)) {
    LogMessage("Texture %s is larger than %d pixels", path.CStr(), kMaxTextureSide);
    return false;
  }
  if (surfaceHeight > rows) {
    const size_t rowBytes = size_t(side) * 4;
    // If realloc fails, the old block is still valid and *pixels still points to it, so the caller
    // frees it. The added rows are zeroed because realloc leaves them undefined.
    auto* grown = static_cast<uint8_t*>(realloc(*pixels, rowBytes * size_t(surfaceHeight)));
    if (!grown) return false;
    memset(grown + rowBytes * size_t(rows), 0, rowBytes * size_t(surfaceHeight - rows));
    *pixels = grown;
  }
  if (!CreateSurface(side, surfaceHeight)) return false;
  // For a 300x100 picture on a 512x128 surface the pads are 106 and 14.
  mPadX = (side - width) / 2;
  mPadY = (surfaceHeight - height) / 2;
  // CreateSurface has just stored the padded size it was asked for; the picture's own size
  // replaces it.
  mWidth = width;
  mHeight = height;
  if (!Upload(side, surfaceHeight, *pixels)) return false;
  // Recorded only after a successful upload. The options go back on so that Restore's Load sets
  // the same flags again.
  mName = path + options;
  mMaskName = maskName;
  return true;
}

// Drops any unfinished load, then either leaves a PNG open for ContinueLoad or settles the result
// at once. For a bare name the PNG is tried first and the JPEG name is kept as the fallback.
TDxTextureData::LoadState TDxTextureData::BeginLoad(const TString& nameIn) {
  mPending.reset();
  TString options;
  const TString name = TakeOptions(nameIn, &options);
  auto pending = std::make_unique<PendingLoad>();
  pending->path = name;
  pending->options = options;
  if (!FileExists(name) && !HasImageExtension(name)) {
    pending->path = name + ".png";
    pending->fallback = name + ".jpg" + options;
  }
  // Passes the full name, not the cut one, because Load takes the options off itself.
  if (!Contains(pending->path, ".png"))
    return Load(nameIn, TString()) ? LoadState::kLoaded : LoadState::kFailed;
  // Only a made-up name has a fallback; a PNG asked for by name fails here.
  if (!pending->decoder.Open(pending->path)) {
    return !pending->fallback.IsEmpty() && Load(pending->fallback, TString()) ? LoadState::kLoaded
                                                                              : LoadState::kFailed;
  }
  mPending = std::move(pending);
  return LoadState::kPending;
}

TDxTextureData::LoadState TDxTextureData::ContinueLoad(int rows) {
  // Also the answer after a load has ended, so the caller has to stop at the first result other
  // than kPending.
  if (!mPending) return LoadState::kFailed;
  const PngRowDecoder::Status status = mPending->decoder.DecodeRows(rows);
  if (status == PngRowDecoder::Status::kMore) return LoadState::kPending;
  // Moved into a local so that no load is pending on any way out, while the decoder lives on for
  // the size calls below.
  const std::unique_ptr<PendingLoad> pending = std::move(mPending);
  if (status == PngRowDecoder::Status::kFailed) {
    return !pending->fallback.IsEmpty() && Load(pending->fallback, TString()) ? LoadState::kLoaded
                                                                              : LoadState::kFailed;
  }
  PngRowDecoder& decoder = pending->decoder;
  PictureBuffer colour;
  // The buffer now belongs to `colour`, which frees it after MakeSurface has perhaps regrown it.
  colour.pixels = decoder.TakePixels();
  return MakeSurface(pending->path, pending->options, TString(), &colour.pixels, decoder.GetWidth(),
                     decoder.GetHeight(), decoder.GetSide(), decoder.GetRows(), decoder.HasAlpha())
             ? LoadState::kLoaded
             : LoadState::kFailed;
}

int TDxTextureData::PendingRowWidth() const {
  return mPending ? mPending->decoder.GetWidth() : 0;
}

int TDxTextureData::PendingRowsLeft() const {
  return mPending ? mPending->decoder.RowsLeft() : 0;
}

// Replaces the surface with an empty one of at least this size. mWidth and mHeight keep the
// requested size, even if creation fails, so Restore can ask for the same again.
bool TDxTextureData::CreateSurface(int width, int height) {
  const int requestedWidth = width, requestedHeight = height;
  TTextureHost* host = TTextureHost::Get();
  const bool plain = (mFlags & kPlainSurface) != 0;
  mSquarePadX = mSquarePadY = 0;
  if (!plain && host && host->RequiresSquareTextures() && width != height) {
    // A 256x64 request on a host that wants squares becomes 256x256, with pads of 0 and 96.
    const int side = std::max(PowerOfTwoAtLeast(width, 2), PowerOfTwoAtLeast(height, 2));
    mSquarePadX = (side - width) / 2;
    mSquarePadY = (side - height) / 2;
    width = height = side;
  }
  if (!host || !host->GetDirectDraw() || !host->HasDevice()) return false;
  // The old surface is let go first, so a failure leaves none. The lock buffer goes with it, or a
  // later Unlock would write old pixels into the new surface.
  mSurface.reset();
  mLockBuffer.clear();
  const bool ok = plain ? CreatePlainSurface(width, height) : CreateTexture(width, height);
  if (ok && !plain) {
    // The library may grow the surface further: the pads cover all growth.
    mSquarePadX = (mSurfaceWidth - requestedWidth) / 2;
    mSquarePadY = (mSurfaceHeight - requestedHeight) / 2;
  }
  mWidth = requestedWidth;
  mHeight = requestedHeight;
  return ok;
}

bool TDxTextureData::CreateTexture(int width, int height) {
  TTextureHost* host = TTextureHost::Get();
  const bool alpha = (mFlags & kAlpha) != 0;
  const bool depth16 = host->GetScreenDepth() == 16;
  const gfx::GfxFormat wanted = depth16 ? (alpha ? gfx::GfxFormat::A4R4G4B4 : gfx::GfxFormat::R5G6B5)
                                        : (alpha ? gfx::GfxFormat::A8R8G8B8 : gfx::GfxFormat::X8R8G8B8);
  // In and out: the library may enlarge the size or substitute the format, so both are read back
  // after the call.
  uint32_t w = uint32_t(width), h = uint32_t(height);
  gfx::GfxFormat format = wanted;
  mMipLevels = (mFlags & kMipmaps) ? -1 : 0;
  const gfx::GfxResult result =
      gfx::D3DXCreateTexture(*host->GetDirectDraw(), host->GetDeviceCaps(), w, h, format, mSurface);
  if (gfx::Failed(result)) {
    ReportResult(result);
    mSurface.reset();
    return false;
  }
  mSurfaceWidth = int(w);
  mSurfaceHeight = int(h);
  mUtilityCreated = true;
  // The texture is kept even so. Outside 16-bit depth a substituted format is reported to the host
  // as a video memory shortage; at 16 bits it is accepted quietly.
  if (format != wanted && !depth16) host->OnOutOfVideoMemory();
  return true;
}

// Tries a chain of requests, each looser than the last, and keeps the first that succeeds. The
// surface may therefore end up in another format or memory than first asked for.
bool TDxTextureData::CreatePlainSurface(int width, int height) {
  TTextureHost* host = TTextureHost::Get();
  gfx::GfxDirectDraw& dd = *host->GetDirectDraw();
  const gfx::GfxPixelFormat backFormat = host->GetBackBufferFormat();
  const int depth = host->GetScreenDepth();
  const bool systemMemory = !host->GetDeviceCaps().hardware || (mFlags & kNoSizeLimit);
  mUtilityCreated = false;

  gfx::GfxSurfaceDesc desc;
  desc.flags = gfx::DDSD_CAPS | gfx::DDSD_WIDTH | gfx::DDSD_HEIGHT | gfx::DDSD_PIXELFORMAT;
  desc.width = uint32_t(width);
  desc.height = uint32_t(height);
  desc.caps =
      gfx::DDSCAPS_OFFSCREENPLAIN | (systemMemory ? gfx::DDSCAPS_SYSTEMMEMORY : gfx::DDSCAPS_VIDEOMEMORY);
  desc.pixelFormat = backFormat;
  // Widened to 64 bits before multiplying, so a large surface cannot overflow. 1024x1024 at 32
  // bits needs 4,194,304 bytes. Falling short only notifies the host; creation is still tried.
  if (!systemMemory && depth == 32 &&
      uint64_t(width) * height * backFormat.bitCount / 8 >= dd.VideoMemoryFree()) {
    LogMessage("TDxTextureData::CreateSurface: Out of Memory in 32 bit mode. Tagging to restart.");
    host->OnOutOfVideoMemory();
  }

  gfx::GfxResult result;
  if (mFlags & kAlpha) {
    const gfx::GfxPixelFormat* cached = AlphaTextureFormat(depth);
    // Starting as failed sends a missing cached format down the same path as a refused one.
    result = gfx::E_FAIL;
    if (cached) {
      desc.pixelFormat = *cached;
      result = dd.CreateSurface(desc, mSurface);
    }
    if (gfx::Failed(result)) {
      desc.pixelFormat =
          gfx::DescribeFormat(depth == 16 ? gfx::GfxFormat::A4R4G4B4 : gfx::GfxFormat::A8R8G8B8);
      result = dd.CreateSurface(desc, mSurface);
    }
    if (gfx::Failed(result)) {
      desc.caps |= gfx::DDSCAPS_VIDEOMEMORY;
      result = dd.CreateSurface(desc, mSurface);
    }
    if (gfx::Failed(result)) {
      // Last resort: the back buffer's format, which may have no alpha, hence the check below.
      // Such a surface is kept and only logged.
      desc.caps = gfx::DDSCAPS_TEXTURE;
      desc.pixelFormat = backFormat;
      result = dd.CreateSurface(desc, mSurface);
    }
    if (gfx::Succeeded(result) && !gfx::DescribeFormat(mSurface->Format()).alphaMask)
      LogMessage("SURFACE request FAILED to get DDPF_ALPHAPIXELS.");
  } else {
    result = dd.CreateSurface(desc, mSurface);
    if (gfx::Failed(result)) {
      // Exactly one of the two memory flags is set, so the XOR swaps system for video memory or
      // the reverse.
      desc.caps ^= gfx::DDSCAPS_SYSTEMMEMORY | gfx::DDSCAPS_VIDEOMEMORY;
      result = dd.CreateSurface(desc, mSurface);
    }
  }
  if (gfx::Failed(result)) {
    ReportResult(result);
    mSurface.reset();
    return false;
  }
  mSurfaceWidth = int(mSurface->Width());
  mSurfaceHeight = int(mSurface->Height());
  gfx::GfxBltFx fill;
  // Gives the surface a known colour, that of a default GfxBltFx, until pixels are uploaded.
  mSurface->Blt(nullptr, nullptr, nullptr, gfx::DDBLT_COLORFILL | gfx::DDBLT_WAIT, &fill);
  return true;
}

// `pixels` must hold width x height pixels of four bytes without gaps. A library-made texture is
// filled by the library, which converts the format; a plain surface goes through WritePixels.
bool TDxTextureData::Upload(int width, int height, const uint8_t* pixels) {
  if (!mSurface || !pixels) return false;
  if (mUtilityCreated) {
    const gfx::GfxRect area{0, 0, width, height};
    const gfx::GfxResult result =
        gfx::D3DXLoadTextureFromMemory(*mSurface, &area, pixels, gfx::GfxFormat::A8R8G8B8,
                                       uint32_t(width) * 4, uint32_t(width), uint32_t(height));
    ReportResult(result);
    return gfx::Succeeded(result);
  }
  return WritePixels(width, height, pixels);
}

// Converts through a lock; rows of `width` pixels, cut to the surface's size.
bool TDxTextureData::WritePixels(int width, int height, const uint8_t* pixels) {
  gfx::GfxLockedRect locked;
  gfx::GfxResult result = mSurface->Lock(nullptr, locked);
  if (gfx::Failed(result)) {
    ReportResult(result);
    return false;
  }
  const gfx::GfxPixelFormat format = gfx::DescribeFormat(mSurface->Format());
  const int rows = std::min(height, int(mSurface->Height()));
  // Source rows still advance by the full `width`, so the surplus on the right is skipped: 512
  // columns onto a 256-wide surface start each row 2048 bytes on and write 256 pixels.
  const int columns = std::min(width, int(mSurface->Width()));
  if (CanConvertSurfacePixels(format)) {
    for (int y = 0; y < rows; ++y)
      WriteSurfaceRow(format, pixels + size_t(y) * width * 4, locked.bits + size_t(y) * locked.pitch,
                      size_t(columns), (mFlags & kAlpha) != 0);
  }
  return gfx::Succeeded(mSurface->Unlock());
}

// Needs a surface, and room in `out` for mSurfaceWidth x height pixels. A failed lock leaves `out`
// untouched, so Lock's caller then sees the zeros the buffer was filled with. Without kAlpha every
// pixel read gets alpha 255.
void TDxTextureData::ReadPixels(uint8_t* out) {
  gfx::GfxLockedRect locked;
  if (gfx::Failed(mSurface->Lock(nullptr, locked))) return;
  const gfx::GfxPixelFormat format = gfx::DescribeFormat(mSurface->Format());
  for (uint32_t y = 0; y < mSurface->Height(); ++y)
    ReadSurfaceRow(format, locked.bits + size_t(y) * locked.pitch, out + size_t(y) * mSurfaceWidth * 4,
                   mSurface->Width(), (mFlags & kAlpha) != 0);
  mSurface->Unlock();
}

// Gives 32-bit pixels whatever the surface's format: the surface's own memory if it is ARGB, else
// a converted copy. The pitch is in pixels, not bytes. False means nothing is locked and Unlock is
// not due.
bool TDxTextureData::Lock(uint32_t** pixels, int* pitch) {
  if (!mSurface) return false;
  const gfx::GfxPixelFormat format = gfx::DescribeFormat(mSurface->Format());
  if (IsArgb32(format)) {
    gfx::GfxLockedRect locked;
    const gfx::GfxResult result = mSurface->Lock(nullptr, locked);
    if (gfx::Failed(result)) {
      ReportResult(result);
      return false;
    }
    // Tells Unlock which of the two ways was taken.
    mLockedDirect = true;
    *pixels = reinterpret_cast<uint32_t*>(locked.bits);
    *pitch = locked.pitch / 4;
    return true;
  }
  if (!CanConvertSurfacePixels(format)) return false;
  mLockBuffer.assign(size_t(mSurfaceWidth) * mSurfaceHeight, 0);
  ReadPixels(reinterpret_cast<uint8_t*>(mLockBuffer.data()));
  mLockedDirect = false;
  *pixels = mLockBuffer.data();
  *pitch = mSurfaceWidth;
  return true;
}

// Ends a direct lock, or converts the copy back into the surface. Without an open lock it does
// nothing.
void TDxTextureData::Unlock() {
  if (!mSurface) return;
  if (mLockedDirect) {
    mSurface->Unlock();
    mLockedDirect = false;
    return;
  }
  // An empty buffer means that no converted lock is open, which is why the buffer is emptied after
  // writing back.
  if (mLockBuffer.empty()) return;
  WritePixels(mSurfaceWidth, mSurfaceHeight, reinterpret_cast<const uint8_t*>(mLockBuffer.data()));
  mLockBuffer.clear();
  mLockBuffer.shrink_to_fit();
}

void TDxTextureData::Clear() {
  if (!mSurface) return;
  gfx::GfxBltFx fill;
  if (mSurface->Blt(nullptr, nullptr, nullptr, gfx::DDBLT_COLORFILL | gfx::DDBLT_WAIT, &fill) ==
      gfx::DDERR_SURFACELOST) {
    // A lost surface has to be restored before it accepts a fill; the fill is then tried once
    // more.
    mSurface->Restore();
    mSurface->Blt(nullptr, nullptr, nullptr, gfx::DDBLT_COLORFILL | gfx::DDBLT_WAIT, &fill);
  }
}

// The name and size are kept, so Restore can rebuild the surface afterwards.
void TDxTextureData::Release() {
  mSurface.reset();
  mLockBuffer.clear();
  mLockedDirect = false;
}

namespace {

// The file exists as named or with either picture extension (options cut off).
bool PictureFileExists(const TString& name) {
  const int question = name.FindChar('?', TString::kBackwards);
  const TString bare = question >= 0 ? name.Mid(0, question) : name;
  return FileExists(bare) || FileExists(bare + ".png") || FileExists(bare + ".jpg");
}

}  // namespace

// A texture loaded from a file is loaded again, options included. One made by CreateSurface gets
// only a new surface of the same size; its pixels must be drawn or uploaded again.
void TDxTextureData::Restore() {
  TTextureHost* host = TTextureHost::Get();
  if (!mName.IsEmpty()) {
    if (Load(mName, mMaskName)) return;
    if (!mMaskName.IsEmpty())
      LogMessage("TDxTextureData::Restore: Failed to restore from file %s and %s.", mName.CStr(),
                 mMaskName.CStr());
    else
      LogMessage("TDxTextureData::Restore: Failed to restore from file %s.", mName.CStr());
    // If a file is gone, another attempt would fail as well, so the host is told of the loss only
    // while the files exist.
    if (!PictureFileExists(mName) || (!mMaskName.IsEmpty() && !PictureFileExists(mMaskName))) return;
    if (host) host->MarkLostThrottled();
    return;
  }
  if (CreateSurface(mWidth, mHeight)) return;
  LogMessage("TDxTextureData::Restore: Failed to restore %dx%d texture (%d,%d)", mWidth, mHeight,
             mSurfaceWidth, mSurfaceHeight);
  if (host) host->MarkLostThrottled();
}

// Draws onto another texture, or onto the screen when `target` is null. A target whose data is of
// another class has no surface to draw on, and the call does nothing.
void TDxTextureData::Blit(int x, int y, const TRect* source, TTexture* target) {
  TTextureHost* host = TTextureHost::Get();
  if (!mSurface || !host) return;
  std::shared_ptr<gfx::GfxSurface> destination;
  if (target) {
    auto* data = dynamic_cast<TDxTextureData*>(target->GetData());
    if (data) destination = data->GetSurfaceRef();
  } else {
    destination = host->GetScreenSurface();
  }
  if (!destination) return;
  const gfx::GfxRect src = source ? gfx::GfxRect{source->left, source->top, source->right, source->bottom}
                                  : gfx::GfxRect{0, 0, mWidth, mHeight};
  // Only drawing to the screen of an embedded host is scaled; BltFast cannot stretch, so that case
  // uses Blt.
  const bool scaled = !target && host->IsEmbedded();
  gfx::GfxResult result;
  gfx::GfxRect dst{x, y, x + src.Width(), y + src.Height()};
  if (!scaled) {
    result = destination->BltFast(x, y, mSurface.get(), &src, gfx::DDBLTFAST_WAIT);
  } else {
    const float scale = host->GetMouseScale();
    dst = {int(std::lround(src.left * scale)), int(std::lround(src.top * scale)),
           int(std::lround(src.right * scale)), int(std::lround(src.bottom * scale))};
    result = destination->Blt(&dst, mSurface.get(), &src, gfx::DDBLT_WAIT, nullptr);
  }
  if (gfx::Succeeded(result)) return;
  // A lost surface is left undrawn this time; copying by GDI would not help, and the host is told
  // instead.
  if (result == gfx::DDERR_SURFACELOST) {
    host->MarkLostThrottled();
    return;
  }
  // Only the first failure of each path is checked for exhausted video memory.
  static bool sFastFailureSeen = false, sScaledFailureSeen = false;
  // The flags are static, so they are shared by all textures, one for each path.
  bool& seen = scaled ? sScaledFailureSeen : sFastFailureSeen;
  if (!seen) {
    seen = true;
    ReportResult(result);
  }
  // Every other failure still gets its picture on the destination through this copy, with the same
  // two rectangles.
  gfx::GdiStretchCopy(*destination, dst, *mSurface, src);
}
