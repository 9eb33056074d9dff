#include "ui/text/GlyphLayers.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/text/TVecFont.h"

namespace {

// The bytes a command takes with its operands, or 0 for a byte that ends the glyph.
size_t CommandLength(uint8_t command) {
  switch (command) {
    case 1:
      return 1;
    case 2:
    case 3:
      return 2;
    case 4:
    case 5:
      return 5;
    case 6:
      return 9;
    case 7:
      return 4;
    default:
      return 0;
  }
}

}  // namespace

// Every program runs to the end of the font's bytes, so the layers counted
// from each offset follow from those of the offset after its command: one
// pass from the end counts them for every offset at once.
int MostGlyphLayers(const TVecFont& font) {
  const uint8_t* begin = nullptr;
  const uint8_t* end = nullptr;
  for (int i = 0; i < font.Count(); ++i) {
    const uint8_t* program = font.Program(i);
    if (!program) continue;
    begin = begin ? std::min(begin, program) : program;
    end = program + font.ProgramSize(i);
  }
  if (!begin || end <= begin) return 0;
  constexpr uint8_t kCap = kMaxGlyphLayers + 1;
  const size_t size = size_t(end - begin);
  std::vector<uint8_t> layersFrom(size + 1, 0);
  for (size_t at = size; at-- > 0;) {
    const size_t length = CommandLength(begin[at]);
    if (length == 0 || length > size - at) continue;
    layersFrom[at] = uint8_t(std::min<int>(kCap, layersFrom[at + length] + (begin[at] == 1)));
  }
  int most = 0;
  for (int i = 0; i < font.Count(); ++i)
    if (const uint8_t* program = font.Program(i))
      most = std::max<int>(most, layersFrom[size_t(program - begin)]);
  return most;
}
