/*
 * Turns recipe text into a palette and one index per pixel. ParseImageRecipe feeds the lines to a
 * Reader, which handles them as header lines until "pixels" and as pixel rows from then on. The
 * header fills the table from character to palette index that the rows look up, so size and
 * colours must come first. The first bad line stops the parse with its number and reason.
 */
#include "ImageRecipe.h"

#include <cctype>
#include <sstream>

namespace {

// Every character is checked first because stoul alone would accept a sign or a "0x" prefix.
// Narrowing to uint8_t keeps the low byte of each shift: "ff8000" gives 255, 128, 0 and alpha 255.
bool ParseHexColour(const std::string& hex, PaletteColour* out) {
  if (hex.size() != 6 && hex.size() != 8) return false;
  for (char c : hex)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  const unsigned long v = std::stoul(hex, nullptr, 16);
  if (hex.size() == 6) {
    *out = {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 255};
  } else {
    *out = {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
  }
  return true;
}

// The header state while reading: which character stands for which index.
struct Reader {
  PalettedImage* image;
  // Palette index for each byte value, or -1 while no colour has that character.
  int keyIndex[256];
  int rowsRead = 0;
  // Set once by "pixels" and never cleared, so header words have no meaning after it.
  bool inPixels = false;
  std::string error;

  explicit Reader(PalettedImage* target) : image(target) {
    for (int& k : keyIndex) k = -1;
  }

  bool Fail(int line, const std::string& what) {
    error = std::to_string(line) + ": " + what;
    return false;
  }

  bool HeaderLine(int line, const std::string& text);
  bool PixelRow(int line, const std::string& text);
};

bool Reader::HeaderLine(int line, const std::string& text) {
  std::istringstream in(text);
  std::string word;
  if (!(in >> word) || word[0] == '#') return true;
  if (word == "size") {
    int w = 0, h = 0;
    std::string rest;
    // A successful read into `rest` means there is extra text, so both "size 32" and "size 32 32
    // 7" are refused.
    if (!(in >> w >> h) || (in >> rest)) return Fail(line, "size needs a width and a height");
    // The upper limit also keeps width * height at 2^24 or less.
    if (w < 1 || h < 1 || w > kMaxRecipeSide || h > kMaxRecipeSide)
      return Fail(line, "each side must be 1 to " + std::to_string(kMaxRecipeSide));
    image->width = w;
    image->height = h;
    return true;
  }
  if (word == "colour") {
    std::string key, hex, rest;
    if (!(in >> key >> hex) || (in >> rest) || key.size() != 1)
      return Fail(line, "colour needs one character and a hex value");
    // Through unsigned char, so bytes above 127 do not become negative table positions.
    const unsigned char k = static_cast<unsigned char>(key[0]);
    PaletteColour c;
    if (!ParseHexColour(hex, &c)) return Fail(line, "colour value must be RRGGBB or RRGGBBAA");
    if (keyIndex[k] >= 0) return Fail(line, std::string("colour '") + key + "' is named twice");
    // Tested before the colour is added, so the highest index is 255 and fits the uint8_t pixels.
    if (image->palette.size() == 256) return Fail(line, "more than 256 colours");
    keyIndex[k] = int(image->palette.size());
    image->palette.push_back(c);
    return true;
  }
  if (word == "pixels") {
    // Width 0 can only mean that no size was read, since "size" refuses 0.
    if (image->width == 0) return Fail(line, "pixels before size");
    if (image->palette.empty()) return Fail(line, "pixels before any colour");
    inPixels = true;
    image->indices.reserve(size_t(image->width) * size_t(image->height));
    return true;
  }
  return Fail(line, "unknown word '" + word + "'");
}

bool Reader::PixelRow(int line, const std::string& text) {
  // Once all rows are in, blank lines at the end of the file are accepted and other text is an
  // error.
  if (rowsRead == image->height) {
    if (text.find_first_not_of(" \t") == std::string::npos) return true;
    return Fail(line, "more than " + std::to_string(image->height) + " rows");
  }
  // Rows are taken literally, without trimming, so a trailing space counts as a pixel.
  if (int(text.size()) != image->width)
    return Fail(line,
                "row has " + std::to_string(text.size()) + " pixels, not " + std::to_string(image->width));
  for (char c : text) {
    const int index = keyIndex[static_cast<unsigned char>(c)];
    if (index < 0) return Fail(line, std::string("'") + c + "' is not a colour");
    image->indices.push_back(uint8_t(index));
  }
  ++rowsRead;
  return true;
}

}  // namespace

// The image is reset first, so nothing from an earlier parse remains. After a failure it may hold
// part of the recipe and must not be used.
bool ParseImageRecipe(const std::string& text, PalettedImage* image, std::string* error) {
  *image = PalettedImage();
  Reader reader(image);
  std::istringstream in(text);
  std::string lineText;
  int line = 0;
  while (std::getline(in, lineText)) {
    ++line;
    // getline removes only the newline; without this, a file with CRLF endings would have rows one
    // character too long.
    if (!lineText.empty() && lineText.back() == '\r') lineText.pop_back();
    const bool ok = reader.inPixels ? reader.PixelRow(line, lineText) : reader.HeaderLine(line, lineText);
    if (!ok) {
      *error = reader.error;
      return false;
    }
  }
  if (!reader.inPixels) {
    *error = std::to_string(line) + ": no pixels";
    return false;
  }
  // Too few rows shows only when the text ends, so the number reported is that of the last line.
  if (reader.rowsRead < image->height) {
    *error = std::to_string(line) + ": " + std::to_string(reader.rowsRead) + " rows, not " +
             std::to_string(image->height);
    return false;
  }
  return true;
}
