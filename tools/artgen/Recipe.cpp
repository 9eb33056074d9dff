/*
 * Turns recipe text into picture entries, paints each entry frame by frame with the painter looked
 * up by name, and encodes the result by its file ending. Parsing makes the checks that painting
 * counts on: sizes and grids hold numbers from 1 to 4096 and the frames divide the picture evenly.
 * Values stay text in the entry's params and are read again at each stage.
 */
#include "Recipe.h"

#include <cstdio>
#include <exception>
#include <sstream>

#include "Output.h"

namespace art {

namespace {

// The fourth conversion catches trailing text: "64x32" fills three fields and passes, "64x32px"
// fills four and fails. On failure w and h keep their old values.
bool ParseSize(const std::string& text, int* w, int* h) {
  int a = 0, b = 0;
  char x = 0, extra = 0;
  if (std::sscanf(text.c_str(), "%d%c%d%c", &a, &x, &b, &extra) != 3 || x != 'x') return false;
  if (a < 1 || b < 1 || a > 4096 || b > 4096) return false;
  *w = a;
  *h = b;
  return true;
}

// 32-bit FNV-1a, so one name gives the same noise on every run.
uint32_t NameSeed(const std::string& name) {
  uint32_t h = 2166136261U;
  for (unsigned char c : name) h = (h ^ c) * 16777619U;
  return h;
}

bool EndsWith(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

}  // namespace

bool ParseArtRecipe(const std::string& text, std::vector<PictureRecipe>* pictures, std::string* error) {
  pictures->clear();
  std::istringstream in(text);
  std::string raw, line;
  int number = 0, start = 0;
  while (std::getline(in, raw)) {
    ++number;
    // The carriage return goes first, or a continuation backslash in a CRLF file would not be the
    // last character.
    if (!raw.empty() && raw.back() == '\r') raw.pop_back();
    const size_t hash = raw.find('#');
    if (hash != std::string::npos) raw.erase(hash);
    // Each piece is joined with a leading space, so line is empty only between entries and start
    // keeps the first line of a continued one.
    if (line.empty()) start = number;
    const bool more = !raw.empty() && raw.back() == '\\';
    if (more) raw.pop_back();
    line += " " + raw;
    if (more) continue;
    std::istringstream words(line);
    line.clear();
    PictureRecipe r;
    r.line = start;
    if (!(words >> r.name)) continue;
    auto fail = [&](const std::string& what) {
      *error = std::to_string(start) + ": " + what;
      pictures->clear();
      return false;
    };
    if (!(words >> r.painter)) return fail("'" + r.name + "' names no painter");
    if (!Painters().count(r.painter)) return fail("unknown painter '" + r.painter + "'");
    if (!EndsWith(r.name, ".png") && !EndsWith(r.name, ".jpg")) return fail("'" + r.name + "' is not .png or .jpg");
    if (r.name.find("..") != std::string::npos || r.name[0] == '/') return fail("'" + r.name + "' leaves the output folder");
    std::string word;
    while (words >> word) {
      const size_t eq = word.find('=');
      if (eq == std::string::npos || eq == 0) return fail("'" + word + "' is not key=value");
      if (r.params.values.count(word.substr(0, eq))) return fail("'" + word.substr(0, eq) + "' is given twice");
      r.params.values[word.substr(0, eq)] = word.substr(eq + 1);
    }
    int w = 0, h = 0;
    if (!ParseSize(r.params.Get("size", ""), &w, &h)) return fail("'" + r.name + "' needs size=WxH (1 to 4096)");
    int files = 1;
    try {
      files = r.params.Int("files", 1);
      // The test for less than 1 comes first because the modulo must not see zero. A width of 256
      // takes frames=4 but not frames=3, which leaves 1.
      if (r.params.Has("frames") && (r.params.Int("frames", 1) < 1 || w % r.params.Int("frames", 1) != 0))
        return fail("frames must divide the width");
      if (r.params.Has("grid")) {
        int c = 0, rows = 0;
        if (!ParseSize(r.params.Get("grid", ""), &c, &rows) || w % c != 0 || h % rows != 0)
          return fail("grid=CxR must divide the size");
      }
      // The value is dropped; reading it here turns an exception into a parse error before any
      // painting.
      if (r.params.Has("seed")) r.params.Int("seed", 0);
    } catch (const std::exception& e) {
      return fail(e.what());
    }
    if (files < 1 || files > 1000) return fail("files must be 1 to 1000");
    // The key decides, not the count, so files=1 also needs a numbered name.
    if (!r.params.Has("files")) {
      pictures->push_back(r);
      continue;
    }
    // The name serves as a printf format below, so its one % may be followed only by digits and
    // then d.
    const size_t pct = r.name.find('%');
    if (pct == std::string::npos || r.name.find('%', pct + 1) != std::string::npos ||
        r.name.find_first_not_of("0123456789", pct + 1) == std::string::npos ||
        r.name[r.name.find_first_not_of("0123456789", pct + 1)] != 'd')
      return fail("files=N needs one %d in the name");
    for (int i = 0; i < files; ++i) {
      PictureRecipe one = r;
      char name[512];
      std::snprintf(name, sizeof name, r.name.c_str(), i);
      one.name = name;
      // PaintPicture reads this back as the frame number.
      one.params.values["file_index"] = std::to_string(i);
      pictures->push_back(one);
    }
  }
  return true;
}

bool PaintPicture(const PictureRecipe& recipe, Image* image, std::string* error) {
  try {
    int w = 0, h = 0;
    ParseSize(recipe.params.Get("size", ""), &w, &h);
    *image = Image(w, h);
    int cols = recipe.params.Int("frames", 1), rows = 1;
    if (recipe.params.Has("grid")) ParseSize(recipe.params.Get("grid", ""), &cols, &rows);
    // Without seed= the expanded name is hashed, so numbered files are seeded separately, while
    // the frames of one strip share a seed.
    const uint32_t seed = recipe.params.Has("seed") ? uint32_t(recipe.params.Int("seed", 0)) : NameSeed(recipe.name);
    const Painter& paint = Painters().at(recipe.painter);
    if (recipe.params.Has("files")) {
      Frame f{*image, 0, 0, w, h, recipe.params.Int("file_index", 0), recipe.params.Int("files", 1), seed,
              recipe.params};
      paint(f);
      return true;
    }
    const int fw = w / cols, fh = h / rows;
    // Row by row: with 4 columns, frame 5 lands in column 1 of row 1.
    for (int i = 0; i < cols * rows; ++i) {
      Frame f{*image, (i % cols) * fw, (i / cols) * fh, fw, fh, i, cols * rows, seed, recipe.params};
      paint(f);
    }
    return true;
  } catch (const std::exception& e) {
    *error = std::to_string(recipe.line) + ": " + recipe.name + ": " + e.what();
    return false;
  }
}

bool EncodePicture(const PictureRecipe& recipe, const Image& image, std::vector<unsigned char>* bytes,
                   std::string* error) {
  if (EndsWith(recipe.name, ".jpg")) return EncodeJpeg(image, recipe.params.Int("quality", 90), bytes, error);
  return EncodePng(image, recipe.params.Get("alpha", "yes") != "no", bytes, error);
}

}  // namespace art
