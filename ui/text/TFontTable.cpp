#include "ui/text/TFontTable.h"

#include "engine/core/Log.h"
#include "engine/files/TFile.h"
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

TVecFont* TFontTable::Get(const TString& face) {
  const std::string key(face.CStr(), size_t(face.Length()));
  if (auto it = mFonts.find(key); it != mFonts.end()) return it->second.get();
  std::vector<uint8_t> bytes;
  if (key != "__DEFAULT") {
    std::string file;
    if (FileReadAll(face, kFileReadBinary, &file, kMaxFontFileSize) ||
        FileReadAll("fonts/default.mvec", kFileReadBinary, &file, kMaxFontFileSize))
      bytes.assign(file.begin(), file.end());
    else
      bytes = DefaultFontBytes();
  } else {
    bytes = DefaultFontBytes();
  }
  std::unique_ptr<TVecFont> font;
  if (!bytes.empty()) font = std::make_unique<TVecFont>(std::move(bytes));
  if (!font) LogMessage("Font not found: %s", face.CStr());
  return Insert(face, std::move(font));
}

TVecFont* TFontTable::Insert(const TString& face, std::unique_ptr<TVecFont> font) {
  const std::string key(face.CStr(), size_t(face.Length()));
  auto [it, added] = mFonts.emplace(key, std::move(font));
  return it->second.get();
}

void TFontTable::Clear() {
  if (TZnMiniVecDraw* draw = TZnMiniVecDraw::Instance()) draw->ClearCache();
  mFonts.clear();
}

TVecFont* GetFont(const TString& face) {
  return gTable ? gTable->Get(face) : nullptr;
}

void ClearFontTable() {
  if (gTable) gTable->Clear();
}
