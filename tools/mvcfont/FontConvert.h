// The converter from an outline font (through FreeType) to the MVC4 vector
// font format the engine draws. Build-time only: the game never links it.
//
// Program coordinates are 1/128 font units with 32 font units to the em and
// y growing downward; curves stay quadratic (cubic curves are split into
// quadratic ones within a quarter of a source font unit). Contours that
// overlap are placed on separate layers, so that the even-odd fill of each
// layer leaves no holes where the source's non-zero fill has none.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace mvcfont {

using CodeRanges = std::vector<std::pair<uint32_t, uint32_t>>;

struct ConvertOptions {
  // Lower-case letters drawn as reduced capitals, figures as the font's
  // lining figures ("one.lnum" and so on) where it has them.
  bool smallCaps = false;
  CodeRanges codes;        // empty: DefaultCodes()
};

// 32-126, 160-255, the punctuation and symbols the game's texts use, and U+FFFD,
// which stands for the bytes of outside text that are no UTF-8.
CodeRanges DefaultCodes();
// "32-126,160-255,0x2026": decimal or 0x-hex code points and ranges.
bool ParseCodeRanges(const std::string& text, CodeRanges* out);

// Writes the MVC4 bytes of the font at `path`; false with a reason.
bool ConvertFont(const std::string& path, const ConvertOptions& options, std::vector<uint8_t>* out,
                 std::string* error);

// Writes `bytes` to `path` through a temporary file and a rename; on failure the
// temporary file is removed.
bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace mvcfont
