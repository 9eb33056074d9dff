/*
 * Converts an outline font into a table of glyph records followed by their drawing programs. For
 * each code point FreeType walks the outline through four callbacks, which fill a Collector with
 * scaled contours of lines and quadratic curves. Each contour is then flattened to get its signed
 * area, its bounds and a polygon for the overlap tests that sort the contours into layers. The
 * polygons serve only for analysis and bounds: the programs are written from the original pieces.
 * Programs are gathered first and the file is assembled last, because each record holds the offset
 * of its program.
 */
#include "FontConvert.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <set>

namespace mvcfont {
namespace {

struct P {
  double x, y;
};

// One contour: its segments as quadratic pieces (a line has its control
// point at its start) and a flattened copy for the overlap analysis.
struct Contour {
  P start;
  std::vector<std::pair<P, P>> pieces;  // control, end; control == nan for a line
  bool isLine(size_t i) const { return std::isnan(pieces[i].first.x); }
  std::vector<P> flat;
  // Signed: positive when the contour runs clockwise on screen, with y growing downward. Winding
  // gives the same sign for a point inside a simple contour, and AssignLayers relies on that
  // agreement.
  double area = 0;
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

// The state that FreeType hands to each callback through its user pointer. `pen` is the end of the
// last segment, which a cubic needs as its first point; `tolerance` is in output units, that is,
// after scaling.
struct Collector {
  std::vector<Contour> contours;
  P pen{0, 0};
  double scale = 1, tolerance = 0.5;
  // FreeType's y grows upward and the output's downward, so y is negated. This also reverses the
  // direction of each contour, and the area signs used later are those after the flip.
  P Map(const FT_Vector* v) const { return P{double(v->x) * scale, -double(v->y) * scale}; }
};

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();

int MoveTo(const FT_Vector* to, void* user) {
  auto* c = static_cast<Collector*>(user);
  c->contours.emplace_back();
  c->pen = c->contours.back().start = c->Map(to);
  return 0;
}

// A nonzero result makes FT_Outline_Decompose stop and return it. Here, and in the two curve
// callbacks, that happens when a segment arrives before any contour was started.
int LineTo(const FT_Vector* to, void* user) {
  auto* c = static_cast<Collector*>(user);
  if (c->contours.empty()) return 1;
  c->pen = c->Map(to);
  c->contours.back().pieces.push_back({P{kNan, kNan}, c->pen});
  return 0;
}

int ConicTo(const FT_Vector* control, const FT_Vector* to, void* user) {
  auto* c = static_cast<Collector*>(user);
  if (c->contours.empty()) return 1;
  c->pen = c->Map(to);
  c->contours.back().pieces.push_back({c->Map(control), c->pen});
  return 0;
}

P Mid(P a, P b) { return P{(a.x + b.x) / 2, (a.y + b.y) / 2}; }

// A cubic as quadratic pieces: one quadratic when the cubic's third
// difference allows the error bound, else the two halves in turn.
void CubicToQuads(P p0, P c1, P c2, P p3, double tolerance, int depth, Contour* out) {
  const double ex = p3.x - 3 * c2.x + 3 * c1.x - p0.x, ey = p3.y - 3 * c2.y + 3 * c1.y - p0.y;
  // This bounds the distance between the cubic and its single quadratic. Halving a cubic divides
  // the third difference by 8, so the error falls quickly: a difference of 72 gives about 3.46,
  // and each half gives about 0.43, which passes a tolerance of 0.5.
  const double error = std::sqrt(ex * ex + ey * ey) * std::sqrt(3.0) / 36.0;
  // The depth limit ends the recursion whatever the input, with at most 1024 pieces for one cubic.
  if (error <= tolerance || depth >= 10) {
    // For a cubic that is really a raised quadratic this recovers the exact control point: with 0,
    // 2, 4, 6 along one axis it gives (3 * 6 - 0 - 6) / 4 = 3.
    const P q{(3 * (c1.x + c2.x) - p0.x - p3.x) / 4, (3 * (c1.y + c2.y) - p0.y - p3.y) / 4};
    out->pieces.push_back({q, p3});
    return;
  }
  // Repeated midpoints split the cubic at its middle: `m` lies on the curve and ends the first
  // half and starts the second. The halves must be added in this order, since a piece stores no
  // start and relies on the end of the one before.
  const P a = Mid(p0, c1), b = Mid(c1, c2), c = Mid(c2, p3), ab = Mid(a, b), bc = Mid(b, c), m = Mid(ab, bc);
  CubicToQuads(p0, a, ab, m, tolerance, depth + 1, out);
  CubicToQuads(m, bc, c, p3, tolerance, depth + 1, out);
}

int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  auto* c = static_cast<Collector*>(user);
  if (c->contours.empty()) return 1;
  const P end = c->Map(to);
  CubicToQuads(c->pen, c->Map(c1), c->Map(c2), end, c->tolerance, 0, &c->contours.back());
  c->pen = end;
  return 0;
}

// Needs at least one point, which the start always supplies. The polygon is closed implicitly:
// later loops join its last point to its first.
void Flatten(Contour* c) {
  c->flat.clear();
  P prev = c->start;
  c->flat.push_back(prev);
  for (size_t i = 0; i < c->pieces.size(); ++i) {
    const P k = c->pieces[i].first, e = c->pieces[i].second;
    if (c->isLine(i)) {
      c->flat.push_back(e);
    } else {
      // Eight chords stand in for a curve. The loop starts at 1 because the previous end is
      // already in the list, and step 8 lands on the curve's end.
      for (int s = 1; s <= 8; ++s) {
        const double t = s / 8.0, u = 1 - t;
        c->flat.push_back(P{u * u * prev.x + 2 * u * t * k.x + t * t * e.x, u * u * prev.y + 2 * u * t * k.y + t * t * e.y});
      }
    }
    prev = e;
  }
  double a = 0;
  c->minX = c->maxX = c->flat[0].x;
  c->minY = c->maxY = c->flat[0].y;
  for (size_t i = 0; i < c->flat.size(); ++i) {
    const P p = c->flat[i], q = c->flat[(i + 1) % c->flat.size()];
    // The shoelace sum, twice the signed area. The square (0,0), (10,0), (10,10), (0,10) adds up
    // to 200, so its area is +100; walked the other way it is -100.
    a += p.x * q.y - q.x * p.y;
    c->minX = std::min(c->minX, p.x), c->maxX = std::max(c->maxX, p.x);
    c->minY = std::min(c->minY, p.y), c->maxY = std::max(c->maxY, p.y);
  }
  c->area = a / 2;
}

// Counts how often the closed polygon goes round the point, with a sign for direction; 0 means
// outside. For the point (5,5) in a square of side 10 walked clockwise on screen, only the
// right-hand edge counts, giving 1.
int Winding(const std::vector<P>& poly, P p) {
  int w = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const P a = poly[i], b = poly[(i + 1) % poly.size()];
    const double side = (b.x - a.x) * (p.y - a.y) - (p.x - a.x) * (b.y - a.y);
    // One end of each edge is compared with "at or above" and the other with "strictly below", so
    // a vertex level with the point isn't counted twice and horizontal edges don't count.
    if (a.y <= p.y) {
      if (b.y > p.y && side > 0) ++w;
    } else if (b.y <= p.y && side < 0) {
      --w;
    }
  }
  return w;
}

// A point just inside the contour, next to its longest flattened edge.
P InsidePoint(const Contour& c) {
  size_t best = 0;
  double bestLen = -1;
  for (size_t i = 0; i < c.flat.size(); ++i) {
    const P a = c.flat[i], b = c.flat[(i + 1) % c.flat.size()];
    const double len = std::hypot(b.x - a.x, b.y - a.y);
    if (len > bestLen) bestLen = len, best = i;
  }
  const P a = c.flat[best], b = c.flat[(best + 1) % c.flat.size()];
  const double dx = (b.x - a.x) / bestLen, dy = (b.y - a.y) / bestLen;
  // The area's sign tells which side of the edge is the interior. On the top edge from (0,0) to
  // (10,0) of a contour with positive area the result is (5,1), one output unit inside. The
  // division above needs an edge with length, which holds because ConvertFont drops contours with
  // almost no area.
  const double sign = c.area > 0 ? 1 : -1, eps = 1.0;
  return P{(a.x + b.x) / 2 - dy * eps * sign, (a.y + b.y) / 2 + dx * eps * sign};
}

// True only for a proper crossing, where each segment has its ends strictly on opposite sides of
// the other. Segments that merely touch or lie on one line don't count.
bool SegmentsCross(P a, P b, P c, P d) {
  auto orient = [](P p, P q, P r) { return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x); };
  const double d1 = orient(c, d, a), d2 = orient(c, d, b), d3 = orient(a, b, c), d4 = orient(a, b, d);
  return ((d1 > 0) != (d2 > 0)) && ((d3 > 0) != (d4 > 0)) && d1 != 0 && d2 != 0 && d3 != 0 && d4 != 0;
}

bool Overlap(const Contour& a, const Contour& b) {
  if (a.maxX < b.minX || b.maxX < a.minX || a.maxY < b.minY || b.maxY < a.minY) return false;
  for (size_t i = 0; i < a.flat.size(); ++i)
    for (size_t j = 0; j < b.flat.size(); ++j)
      if (SegmentsCross(a.flat[i], a.flat[(i + 1) % a.flat.size()], b.flat[j], b.flat[(j + 1) % b.flat.size()]))
        return true;
  // With no edges crossing, one contour lies wholly inside the other or they are apart, so testing
  // one vertex of each is enough to find containment.
  return Winding(b.flat, a.flat[0]) != 0 || Winding(a.flat, b.flat[0]) != 0;
}

// Groups contours into shapes (a filled contour with the holes it holds) and
// gives each shape the first layer on which it overlaps no other shape.
std::vector<std::vector<size_t>> AssignLayers(std::vector<Contour>& contours) {
  const size_t n = contours.size();
  std::vector<int> owner(n, -1);  // for holes: the contour that holds them
  std::vector<bool> hole(n, false);
  for (size_t i = 0; i < n; ++i) {
    const P p = InsidePoint(contours[i]);
    // The winding that the other contours give at a point inside this one. It is a hole when its
    // own direction cancels that sum: inside an outer +1, a contour of -1 makes 0 and is a hole,
    // while one of +1 makes 2 and stays a filled shape of its own.
    int others = 0;
    for (size_t j = 0; j < n; ++j)
      if (j != i) others += Winding(contours[j].flat, p);
    const int self = contours[i].area > 0 ? 1 : -1;
    if (others == 0 || others + self != 0) continue;
    double smallest = 0;
    for (size_t j = 0; j < n; ++j) {
      if (j == i || Winding(contours[j].flat, p) == 0) continue;
      // Of the contours round the hole, the one with the smallest area is the nearest, so it
      // becomes the owner.
      const double a = std::fabs(contours[j].area);
      if (owner[i] < 0 || a < smallest) owner[i] = int(j), smallest = a;
    }
    hole[i] = owner[i] >= 0;
  }
  // Shapes in contour order, each led by a filled contour.
  std::vector<std::vector<size_t>> shapes;
  std::vector<int> shapeOf(n, -1);
  for (size_t i = 0; i < n; ++i)
    if (!hole[i]) shapeOf[i] = int(shapes.size()), shapes.push_back({i});
  for (size_t i = 0; i < n; ++i)
    if (hole[i]) {
      int o = owner[i];
      while (o >= 0 && hole[size_t(o)]) o = owner[size_t(o)];
      if (o >= 0 && shapeOf[size_t(o)] >= 0) shapes[size_t(shapeOf[size_t(o)])].push_back(i);
    }
  std::vector<std::vector<size_t>> layers;       // contour indices per layer
  std::vector<std::vector<size_t>> layerShapes;  // leading contours per layer
  for (const auto& shape : shapes) {
    size_t layer = 0;
    for (; layer < layers.size(); ++layer) {
      bool clash = false;
      // Only the leading contours are compared, so a shape standing in another's hole counts as
      // overlapping and moves to a later layer. Holes stay on the layer of the shape that holds
      // them, where the even-odd fill cuts them out.
      for (size_t other : layerShapes[layer]) clash = clash || Overlap(contours[shape[0]], contours[other]);
      if (!clash) break;
    }
    if (layer == layers.size()) layers.emplace_back(), layerShapes.emplace_back();
    layers[layer].insert(layers[layer].end(), shape.begin(), shape.end());
    layerShapes[layer].push_back(shape[0]);
  }
  return layers;
}

// Rounds to the nearest integer and limits the result to a symmetric 16-bit range, so a coordinate
// that is too large sticks at the edge instead of wrapping: 40000 becomes 32767.
int16_t Clamp16(double v) {
  return int16_t(std::clamp<long>(std::lround(v), -32767, 32767));
}

// Low byte first; a negative value comes out in two's complement, so -2 is written as FE FF.
void Put16(std::vector<uint8_t>& out, int v) {
  out.push_back(uint8_t(v & 0xFF));
  out.push_back(uint8_t((v >> 8) & 0xFF));
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

void PutPoint(std::vector<uint8_t>& out, P p) {
  Put16(out, Clamp16(p.x));
  Put16(out, Clamp16(p.y));
}

uint32_t SmallCapSource(uint32_t code) {
  if (code >= 'a' && code <= 'z') return code - 32;
  // In this block of Latin letters capitals stand 32 below their small forms. 0xF7 is the division
  // sign, not a letter, so it is left alone.
  if (code >= 0xE0 && code <= 0xFE && code != 0xF7) return code - 32;
  // The capital of this letter lies outside the block; for the three codes after it the capital is
  // the code just before.
  if (code == 0xFF) return 0x178;
  if (code == 0x153 || code == 0x161 || code == 0x17E) return code - 1;
  return code;
}

// The font's own variant of a character's glyph named "<its glyph name><suffix>"
// (such as "one.lnum", a lining figure), or 0 when the font has none.
FT_UInt VariantGlyph(FT_Face face, uint32_t code, const char* suffix) {
  if (!FT_HAS_GLYPH_NAMES(face)) return 0;
  const FT_UInt base = FT_Get_Char_Index(face, code);
  char name[96];
  // Passing 8 bytes less than the buffer's size leaves room for the suffix: at most 87 characters
  // of name, 8 of suffix and the terminator make 96.
  if (base == 0 || FT_Get_Glyph_Name(face, base, name, sizeof name - 8)) return 0;
  std::strncat(name, suffix, 8);
  return FT_Get_Name_Index(face, name);
}

struct Glyph {
  uint32_t code;
  int16_t xMin, xMax, yMin, yMax, advance;
  std::vector<uint8_t> program;
};

}  // namespace

CodeRanges DefaultCodes() {
  return {{32, 126},        {160, 255},       {0x152, 0x153},   {0x160, 0x161},
          {0x178, 0x178},   {0x17D, 0x17E},   {0x2013, 0x2014}, {0x2018, 0x201A},
          {0x201C, 0x201E}, {0x2022, 0x2022}, {0x2026, 0x2026}, {0x2030, 0x2030},
          {0x2039, 0x203A}, {0x20AC, 0x20AC}, {0x2122, 0x2122}, {0xFFFD, 0xFFFD}};
}

bool ParseCodeRanges(const std::string& text, CodeRanges* out) {
  out->clear();
  size_t pos = 0;
  // Reads one number at `pos` and moves past it; on failure `pos` stays. The explicit checks are
  // there because strtoul would accept a sign or leading spaces. An overflowing number yields the
  // largest unsigned long and fails the limit, the highest Unicode code point.
  auto number = [&](uint32_t* v) {
    const char* begin = text.c_str() + pos;
    char* end = nullptr;
    const unsigned long value = std::strtoul(begin, &end, 0);
    if (end == begin || value > 0x10FFFF || *begin == '-' || *begin == '+' || *begin == ' ') return false;
    *v = uint32_t(value);
    pos += size_t(end - begin);
    return true;
  };
  while (pos < text.size()) {
    uint32_t lo = 0, hi = 0;
    if (!number(&lo)) return false;
    hi = lo;
    if (pos < text.size() && text[pos] == '-') {
      ++pos;
      if (!number(&hi) || hi < lo) return false;
    }
    out->push_back({lo, hi});
    // Steps over the comma and refuses anything else. The loop ends at the end of the text, so a
    // trailing comma is accepted, while two commas in a row fail at the next number.
    if (pos < text.size() && text[pos++] != ',') return false;
  }
  return !out->empty();
}

bool ConvertFont(const std::string& path, const ConvertOptions& options, std::vector<uint8_t>* out,
                 std::string* error) {
  FT_Library library = nullptr;
  // The comma expression stores the reason and then yields false; the same form serves for the
  // other failures here.
  if (FT_Init_FreeType(&library)) return *error = "FreeType does not start", false;
  FT_Face face = nullptr;
  if (FT_New_Face(library, path.c_str(), 0, &face) || !FT_IS_SCALABLE(face) || face->units_per_EM == 0) {
    FT_Done_FreeType(library);
    return *error = "not a scalable font: " + path, false;
  }
  // The set merges overlapping ranges and puts the records in ascending code order. It stops at
  // 65535 entries because the file's glyph count has 16 bits.
  std::set<uint32_t> codes;
  for (const auto& [lo, hi] : options.codes.empty() ? DefaultCodes() : options.codes)
    for (uint32_t c = lo; c <= hi && codes.size() < 65535; ++c) codes.insert(c);
  std::vector<Glyph> glyphs;
  // Output units per source unit, with 4096 to the em: 32 font units of 128 steps each. A font
  // with 2048 units to the em gives 2, one with 1000 gives 4.096.
  const double unit = 4096.0 / face->units_per_EM;
  for (uint32_t code : codes) {
    // Small capitals are reduced capitals (narrower than most fonts' own), and
    // figures among them stand on the line like capitals: the font's lining
    // figures where its plain ones are old-style.
    const uint32_t source = options.smallCaps ? SmallCapSource(code) : code;
    FT_UInt index = 0;
    if (options.smallCaps && code >= '0' && code <= '9') index = VariantGlyph(face, code, ".lnum");
    // The reduction applies only where another character's glyph is borrowed, so figures,
    // punctuation and real capitals keep their full size.
    const double scale = unit * (source != code ? 0.78 : 1.0);
    if (index == 0) index = FT_Get_Char_Index(face, source);
    if (index == 0 && code != 32) continue;
    // Without scaling or hinting FreeType returns the outline in the font's own units, which
    // `scale` expects. A glyph that cannot be loaded is skipped and the rest of the font still
    // converts.
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP)) continue;
    if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) continue;
    Collector collector;
    collector.scale = scale;
    collector.tolerance = 0.25 * scale;
    FT_Outline_Funcs funcs{MoveTo, LineTo, ConicTo, CubicTo, 0, 0};
    if (FT_Outline_Decompose(&face->glyph->outline, &funcs, &collector)) continue;
    std::vector<Contour> contours;
    for (Contour& c : collector.contours) {
      if (c.pieces.empty()) continue;
      Flatten(&c);
      // Contours with almost no area fill nothing and have no clear direction, so they must be
      // gone before AssignLayers looks for a point inside each.
      if (std::fabs(c.area) > 1e-6) contours.push_back(std::move(c));
    }
    Glyph g{code, 0, 0, 0, 0, Clamp16(double(face->glyph->metrics.horiAdvance) * scale), {}};
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    const auto layers = AssignLayers(contours);
    for (size_t layer = 0; layer < layers.size(); ++layer) {
      if (layer > 0) g.program.push_back(1);
      g.program.push_back(2);
      g.program.push_back(1);
      for (size_t ci : layers[layer]) {
        const Contour& c = contours[ci];
        // Byte 4 comes before a contour's start, 5 before a line's end, and 6 before a curve's
        // control point and end. A point takes 4 bytes, so a glyph that is one triangle of lines
        // has a program of 2 + 5 + 3 * 5 + 1 = 23 bytes.
        g.program.push_back(4);
        PutPoint(g.program, c.start);
        for (size_t i = 0; i < c.pieces.size(); ++i) {
          if (c.isLine(i)) {
            g.program.push_back(5);
          } else {
            g.program.push_back(6);
            PutPoint(g.program, c.pieces[i].first);
          }
          PutPoint(g.program, c.pieces[i].second);
        }
        minX = std::min(minX, c.minX), maxX = std::max(maxX, c.maxX);
        minY = std::min(minY, c.minY), maxY = std::max(maxY, c.maxY);
      }
    }
    g.program.push_back(8);
    // A glyph without contours, such as a space, keeps an all-zero box; otherwise the starting
    // values of 1e9 would be clamped and stored. Its program is the single closing byte.
    if (!contours.empty()) {
      g.xMin = Clamp16(std::floor(minX)), g.xMax = Clamp16(std::ceil(maxX));
      g.yMin = Clamp16(std::floor(minY)), g.yMax = Clamp16(std::ceil(maxY));
    }
    glyphs.push_back(std::move(g));
  }
  FT_Done_Face(face);
  FT_Done_FreeType(library);
  if (glyphs.empty()) return *error = "no glyph of the chosen code points in " + path, false;
  out->assign({'M', 'V', 'C', '4'});
  Put16(*out, int(glyphs.size()));
  out->insert(out->end(), 6, 0);
  // The header takes 4 + 2 + 6 = 12 bytes and each record 4 + 5 * 2 + 4 = 18. Offsets count from
  // the start of the file: with two glyphs the first program is at 48 and, if it has 23 bytes, the
  // second at 71.
  uint32_t offset = uint32_t(12 + 18 * glyphs.size());
  for (const Glyph& g : glyphs) {
    Put32(*out, g.code);
    for (int v : {g.xMin, g.xMax, g.yMin, g.yMax, g.advance}) Put16(*out, v);
    Put32(*out, offset);
    offset += uint32_t(g.program.size());
  }
  // The programs must follow in the order of the records, since the offsets were summed that way.
  for (const Glyph& g : glyphs) out->insert(out->end(), g.program.begin(), g.program.end());
  return true;
}

bool WriteFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes) {
  const std::string temporary = path + ".tmp";
  bool written = false;
  {
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    // The flush pushes buffered bytes out while a failure can still be seen; the destructor that
    // closes the stream reports none.
    written = static_cast<bool>(file.flush());
  }
  if (written && std::rename(temporary.c_str(), path.c_str()) == 0) return true;
  std::remove(temporary.c_str());  // nothing is left beside a target that could not be replaced
  return false;
}

}  // namespace mvcfont
