#include "ui/text/TFontTable.h"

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

std::shared_ptr<TVecFont> ReadFont(const TString& name) {
  std::string file;
  if (!FileReadAll(name, kFileReadBinary, &file, TFontTable::kMaxFontFileSize)) return nullptr;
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
