// Writes MVC4 font files byte by byte for the tests, straight from the format
// (little-endian: "MVC4", count, six ignored bytes, 18-byte records sorted by
// code, then the programs), independently of the converter.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace fonttest {

// A glyph program under construction; coordinates in 1/128 font units.
struct Program {
  std::vector<uint8_t> bytes;
  Program& Op(uint8_t op) { return bytes.push_back(op), *this; }
  Program& Fill(uint8_t slot) { return Op(2).Op(slot); }
  Program& Move(int x, int y) { return Op(4).Xy(x, y); }
  Program& Line(int x, int y) { return Op(5).Xy(x, y); }
  Program& Quad(int cx, int cy, int x, int y) { return Op(6).Xy(cx, cy).Xy(x, y); }
  Program& End() { return Op(8); }
  Program& Xy(int x, int y) {
    for (int v : {x, y}) bytes.push_back(uint8_t(v & 0xFF)), bytes.push_back(uint8_t((v >> 8) & 0xFF));
    return *this;
  }
  // A filled rectangle in font units (x0, y0)-(x1, y1).
  static Program Rect(int x0, int y0, int x1, int y1) {
    Program p;
    p.Fill(1).Move(x0 * 128, y0 * 128).Line(x1 * 128, y0 * 128).Line(x1 * 128, y1 * 128).Line(x0 * 128, y1 * 128);
    p.Line(x0 * 128, y0 * 128).End();
    return p;
  }
};

struct Glyph {
  uint32_t code;
  int xMin, xMax, yMin, yMax, advance;  // 1/128 font units
  Program program;
};

inline void Put16(std::vector<uint8_t>& out, int v) {
  out.push_back(uint8_t(v & 0xFF));
  out.push_back(uint8_t((v >> 8) & 0xFF));
}

inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// `glyphs` must be sorted by code.
inline std::vector<uint8_t> BuildFont(const std::vector<Glyph>& glyphs) {
  size_t programBytes = 0;
  for (const Glyph& g : glyphs) programBytes += g.program.bytes.size();
  std::vector<uint8_t> out;
  out.reserve(12 + 18 * glyphs.size() + programBytes);
  for (char c : {'M', 'V', 'C', '4'}) out.push_back(uint8_t(c));
  Put16(out, int(glyphs.size()));
  out.insert(out.end(), {9, 9, 9, 9, 9, 9});
  uint32_t offset = uint32_t(12 + 18 * glyphs.size());
  for (const Glyph& g : glyphs) {
    Put32(out, g.code);
    for (int v : {g.xMin, g.xMax, g.yMin, g.yMax, g.advance}) Put16(out, v);
    Put32(out, offset);
    offset += uint32_t(g.program.bytes.size());
  }
  for (const Glyph& g : glyphs) out.insert(out.end(), g.program.bytes.begin(), g.program.bytes.end());
  return out;
}

// The tests' monospace font: every code of `codes` is an 8 x 12 unit block
// standing on the baseline with an advance of 10 units; the space draws
// nothing; 'g' reaches 4 units below the baseline. With ascent 12 ('W') and
// descent 4 the line box is 16 units, so at size 20 one unit is one pixel.
inline std::vector<uint8_t> MonoFont(std::initializer_list<std::pair<uint32_t, uint32_t>> ranges) {
  std::vector<Glyph> glyphs;
  for (const auto& [lo, hi] : ranges)
    for (uint32_t c = lo; c <= hi; ++c) {
      if (c == ' ') {
        glyphs.push_back({c, 0, 0, 0, 0, 10 * 128, Program().End()});
      } else if (c == 'g') {
        glyphs.push_back({c, 0, 8 * 128, -12 * 128, 4 * 128, 10 * 128, Program::Rect(0, -12, 8, 4)});
      } else {
        glyphs.push_back({c, 0, 8 * 128, -12 * 128, 0, 10 * 128, Program::Rect(0, -12, 8, 0)});
      }
    }
  return BuildFont(glyphs);
}

}  // namespace fonttest
