// The contact sheet, with a small pixel font of our own for the names.
#include <algorithm>
#include <map>

#include "Recipe.h"

namespace art {

namespace {

// 5 x 7 glyphs, one string per row, 'X' set.
const std::map<char, const char*>& Glyphs() {
  // Each glyph is a single string of 35 characters, its seven rows of five joined, with pixel (gx,
  // gy) at gy * 5 + gx. Text reads all 35, so a new entry must have exactly that length.
  static const std::map<char, const char*> glyphs = {
      {'a', "...........XXX.....X.XXXXX...X.XXXX"}, {'b', "X....X....XXXX.X...XX...XX...XXXXX."},
      {'c', "..........XXXX.X....X....X.....XXXX"}, {'d', "....X....X.XXXXX...XX...XX...X.XXXX"},
      {'e', "..........XXX.X...XXXXXXX.....XXXX."}, {'f', "..XX..X...XXXX..X....X....X....X..."},
      {'g', ".....XXXXXX...XX...X.XXXX....X.XXX."}, {'h', "X....X....XXXX.X...XX...XX...XX...X"},
      {'i', "..X.......XX....X....X....X...XXX.."}, {'j', "...X.......XX....X....X.X..X..XX..."},
      {'k', "X....X....X..X.X.X..XX...X.X..X..X."}, {'l', ".XX....X....X....X....X....X...XXX."},
      {'m', "..........XX.X.X.X.XX.X.XX.X.XX...X"}, {'n', "..........XXXX.X...XX...XX...XX...X"},
      {'o', "...........XXX.X...XX...XX...X.XXX."}, {'p', "..........XXXX.X...XXXXX.X....X...."},
      {'q', "...........XXXXX...X.XXXX....X....X"}, {'r', "..........X.XX.XX...X....X....X...."},
      {'s', "...........XXXXX.....XXX.....XXXXX."}, {'t', ".X....X...XXXX..X....X....X.....XX."},
      {'u', "..........X...XX...XX...XX..XX.XX.X"}, {'v', "..........X...XX...XX...X.X.X...X.."},
      {'w', "..........X...XX...XX.X.XX.X.X.X.X."}, {'x', "..........X...X.X.X...X...X.X.X...X"},
      {'y', "..........X...XX...X.XXXX....X.XXX."}, {'z', "..........XXXXX...X...X...X...XXXXX"},
      {'0', ".XXX.X...XX..XXX.X.XXX..XX...X.XXX."}, {'1', "..X...XX....X....X....X....X...XXX."},
      {'2', ".XXX.X...X....X...X...X...X...XXXXX"}, {'3', "XXXXX...X...X.....X.....XX...X.XXX."},
      {'4', "...X...XX..X.X.X..X.XXXXX...X....X."}, {'5', "XXXXXX....XXXX.....X....XX...X.XXX."},
      {'6', "..XX..X...X....XXXX.X...XX...X.XXX."}, {'7', "XXXXX....X...X...X...X....X....X..."},
      {'8', ".XXX.X...XX...X.XXX.X...XX...X.XXX."}, {'9', ".XXX.X...XX...X.XXXX....X...X..XX.."},
      {'_', "..............................XXXXX"}, {'/', "....X....X...X...X...X...X....X...."},
      {'.', ".........................XX...XX..."}, {'-', "...............XXX................."},
      {'%', "XX...XX..X...X...X...X...X..XX...XX"}, {' ', "..................................."},
  };
  return glyphs;
}

// Draws with (x, y) as the top left corner of the first glyph and cuts off what passes the left,
// right or bottom edge; y itself must not be negative.
void Text(Image& image, int x, int y, const std::string& text, const Col& colour) {
  for (char ch : text) {
    auto it = Glyphs().find(ch);
    // Characters without a glyph, capitals among them, appear as an underscore, so the text keeps
    // its length.
    const char* rows = it == Glyphs().end() ? Glyphs().at('_') : it->second;
    for (int gy = 0; gy < 7; ++gy)
      for (int gx = 0; gx < 5; ++gx)
        if (rows[gy * 5 + gx] == 'X' && x + gx >= 0 && x + gx < image.w && y + gy < image.h)
          image.at(x + gx, y + gy) = colour;
    // Five pixels of glyph and one of gap; the label widths in ContactSheet count on this 6.
    x += 6;
  }
}

}  // namespace

// Works in two passes, because the sheet's height is known only once every picture has its place.
// Pictures keep the order they are given in, and each needs at least one pixel.
Image ContactSheet(const std::vector<std::pair<std::string, Image>>& pictures, int width, int zoom) {
  const int pad = 10, label = 22;
  // Shelf packing: pictures in name order, each row as tall as its tallest.
  struct Place {
    int x, y, w, h;
  };
  std::vector<Place> places;
  int x = pad, y = pad, rowH = 0;
  for (const auto& [name, pic] : pictures) {
    // Very wide pictures are shown at their size but never wider than the sheet.
    // Large pictures (the boards) are shown at half size, so the sheet stays an overview.
    const double k = pic.w > 400 ? 0.5 : std::min(double(zoom), double(width - 2 * pad) / pic.w);
    // On a sheet 800 wide with zoom 4, a picture 16 wide is shown at 64, while one 312 wide is
    // held to 780, a factor of 2.5. The lower bound of 1 keeps very thin pictures visible.
    const int w = std::max(1, int(pic.w * k)), h = std::max(1, int(pic.h * k));
    // A cell is at least as wide as its name, so neighbouring labels do not run together:
    // "stone.png" reserves 54 pixels even under a picture 16 wide.
    const int cellW = std::max(w, std::min(int(name.size()) * 6, width - 2 * pad));
    if (x + cellW > width - pad) {
      x = pad;
      y += rowH + label + pad;
      rowH = 0;
    }
    places.push_back({x, y, w, h});
    x += cellW + pad;
    rowH = std::max(rowH, h);
  }
  // The loop adds a row's height only when the next row starts, so the last row is added here.
  // With no pictures the sheet is 42 high.
  const int height = y + rowH + label + pad;
  Image sheet(width, height, Hex("3a3d44"));
  for (size_t i = 0; i < pictures.size(); ++i) {
    const Place& p = places[i];
    const Image& pic = pictures[i].second;
    for (int py = 0; py < p.h; ++py)
      for (int px = 0; px < p.w; ++px) {
        // A checkerboard of 8-pixel squares, counted from the picture's own corner, makes
        // transparent areas visible.
        const bool dark = ((px / 8) + (py / 8)) % 2 == 0;
        const Col ground = dark ? Hex("5b5f68") : Hex("6b707a");
        // Nearest-pixel scaling in integers. The multiplication has to come first, since px / p.w
        // alone would always be 0. For 16 pixels shown at 64, columns 0 to 3 read column 0 and
        // column 63 reads column 15.
        const int sx = std::min(pic.w - 1, px * pic.w / p.w), sy = std::min(pic.h - 1, py * pic.h / p.h);
        sheet.at(p.x + px, p.y + py) = Over(pic.at(sx, sy), ground);
      }
    std::string name = pictures[i].first;
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name.erase(dot);
    const int maxChars = std::max(p.w, int(name.size()) * 6) / 6;
    Text(sheet, p.x, p.y + p.h + 4, name.substr(0, size_t(maxChars)), Hex("f0ece0"));
    // The name covers rows 4 to 10 below the picture and the size rows 13 to 19, so both fit in
    // the 22 rows reserved by label.
    Text(sheet, p.x, p.y + p.h + 13, std::to_string(pic.w) + "x" + std::to_string(pic.h), Hex("a8acb4"));
  }
  return sheet;
}

}  // namespace art
