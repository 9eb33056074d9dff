// The engine-wide font table: face name (exact bytes) to font object. Entries
// are made on first use and never replaced; Clear deletes every font.
//
// GetFont(face): a face in the table is returned; "__DEFAULT" is the built-in
// default font; any other face is read as a font file when it names one among
// the game's assets (never a "::" path, a per-user name, a device or a pipe),
// else it gets the fallback font: "fonts/default.mvec" (not shipped), else the
// built-in font. A file that is no font file is not kept. Every face without
// a font of its own shares the one fallback object, and the table keeps at
// most kMaxFaces faces (further ones are answered with the fallback without
// reading their files), so a text naming thousands of faces costs one font,
// not thousands.
// A font read from a file whose glyphs hold more than kMaxGlyphLayers layers
// (GlyphLayers.h) is kept as an empty font, as a damaged file is.
//
// The platform object owns the one table; while it lives GetFont and
// ClearFontTable reach it (null and nothing without one). Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/TString.h"

class TVecFont;

class TFontTable {
 public:
  // Font files larger than this are not read.
  static constexpr size_t kMaxFontFileSize = size_t(16) << 20;
  // Faces the table keeps at most.
  static constexpr size_t kMaxFaces = 64;

  TFontTable();
  ~TFontTable();
  TFontTable(const TFontTable&) = delete;
  TFontTable& operator=(const TFontTable&) = delete;

  // The current table, or null.
  static TFontTable* Instance();

  TVecFont* Get(const TString& face);
  // Deletes every font (and the renderer's cached glyphs, which point into them).
  void Clear();
  // Stores `font` under `face` unless the face has an entry; answers the
  // entry. A font whose glyphs hold more than kMaxGlyphLayers layers is
  // stored as an empty font (logged).
  TVecFont* Insert(const TString& face, std::unique_ptr<TVecFont> font);
  size_t Size() const { return mFonts.size(); }

 private:
  std::shared_ptr<TVecFont> BuiltIn();
  std::shared_ptr<TVecFont> Fallback();

  std::map<std::string, std::shared_ptr<TVecFont>> mFonts;
  std::shared_ptr<TVecFont> mBuiltIn, mFallback;  // made on first use
};

TVecFont* GetFont(const TString& face);
void ClearFontTable();

// A fresh copy of the built-in default font's file bytes.
std::vector<uint8_t> DefaultFontBytes();
