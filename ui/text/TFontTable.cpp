#include "ui/text/TFontTable.h"

#include <sys/stat.h>

#include <cstring>

#include "engine/core/Log.h"
#include "engine/files/TFile.h"
#include "ui/text/GlyphLayers.h"
#include "ui/text/TVecFont.h"
#include "ui/text/TZnMiniVecDraw.h"

// Made by the build from the default font our converter writes.
extern const unsigned char kDefaultFontMvec[];
extern const size_t kDefaultFontMvecSize;

namespace {
TFontTable* gTable = nullptr;
}

std::vector<uint8_t> DefaultFontBytes() {
  return std::vector<uint8_t>(kDefaultFontMvec, kDefaultFontMvec + kDefaultFontMvecSize);
}

TFontTable::TFontTable() {
  gTable = this;
}

TFontTable::~TFontTable() {
  Clear();
  if (gTable == this) gTable = nullptr;
}

TFontTable* TFontTable::Instance() {
  return gTable;
}

namespace {

// A font from outside whose glyphs hold too many layers to fill in bounded
// time becomes an empty font, as a damaged file does.
std::shared_ptr<TVecFont> Checked(const TString& face, std::shared_ptr<TVecFont> font) {
  if (!font || MostGlyphLayers(*font) <= kMaxGlyphLayers) return font;
  LogMessage("Font %s has a glyph of more than %d layers: loaded as an empty font.", face.CStr(),
             kMaxGlyphLayers);
  return std::make_shared<TVecFont>(std::vector<uint8_t>());
}

// True when the face names a file among the game's assets (a package entry,
// a registered block, or a regular file the asset map lists). Faces come from
// markup, which may hold outside text: a raw "::" path, a per-user name, a
// device or a pipe is never opened.
bool IsAssetFontName(const TString& face) {
  if (face.IsEmpty() || face.FindChar(':') >= 0) return false;
  const TResolvedName target = ResolveName(face, true);
  if (target.kind == TResolvedName::kPackage || target.kind == TResolvedName::kMemory) return true;
  if (target.kind != TResolvedName::kDisk) return false;
  struct stat info {};
  return stat(target.path.CStr(), &info) == 0 && S_ISREG(info.st_mode);
}

// The font of an asset file; null when the face names no asset or the file
// is no font file at all, whose bytes are then dropped at once.
std::shared_ptr<TVecFont> ReadFont(const TString& name) {
  if (!IsAssetFontName(name)) return nullptr;
  std::string file;
  if (!FileReadAll(name, kFileReadBinary, &file, TFontTable::kMaxFontFileSize)) return nullptr;
  if (file.size() < 4 || std::memcmp(file.data(), "MVC4", 4) != 0) return nullptr;
  return Checked(name, std::make_shared<TVecFont>(std::vector<uint8_t>(file.begin(), file.end())));
}

}  // namespace

std::shared_ptr<TVecFont> TFontTable::BuiltIn() {
  if (!mBuiltIn) mBuiltIn = std::make_shared<TVecFont>(DefaultFontBytes());
  return mBuiltIn;
}

std::shared_ptr<TVecFont> TFontTable::Fallback() {
  if (!mFallback) mFallback = ReadFont("fonts/default.mvec");
  if (!mFallback) mFallback = BuiltIn();
  return mFallback;
}

TVecFont* TFontTable::Get(const TString& face) {
  const std::string key(face.CStr(), size_t(face.Length()));
  if (auto it = mFonts.find(key); it != mFonts.end()) return it->second.get();
  // Past the bound a face is answered with the fallback, neither read nor
  // kept, so texts naming ever new faces cannot grow the table nor make every
  // lookup read a file.
  if (mFonts.size() >= kMaxFaces) return Fallback().get();
  std::shared_ptr<TVecFont> font = key == "__DEFAULT"            ? BuiltIn()
                                   : key == "fonts/default.mvec" ? Fallback()
                                                                 : ReadFont(face);
  if (!font) font = Fallback();
  return mFonts.emplace(key, std::move(font)).first->second.get();
}

TVecFont* TFontTable::Insert(const TString& face, std::unique_ptr<TVecFont> font) {
  const std::string key(face.CStr(), size_t(face.Length()));
  if (auto it = mFonts.find(key); it != mFonts.end()) return it->second.get();
  return mFonts.emplace(key, Checked(face, std::shared_ptr<TVecFont>(std::move(font)))).first->second.get();
}

void TFontTable::Clear() {
  if (TZnMiniVecDraw* draw = TZnMiniVecDraw::Instance()) draw->ClearCache();
  mFonts.clear();
  mFallback.reset();
  mBuiltIn.reset();
}

TVecFont* GetFont(const TString& face) {
  return gTable ? gTable->Get(face) : nullptr;
}

void ClearFontTable() {
  if (gTable) gTable->Clear();
}
