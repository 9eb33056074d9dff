/*
 * Turns level source into a LevelImage and back. Each source line is cut at '#', split into words
 * and handed to the parser, which appends a record to the image and notes its line number in a
 * parallel list. Once the whole source is read, the validator walks the finished image, so
 * overlaps are judged with everything in place, and uses those lists to name the line at fault.
 * The first fault ends the work and no partial image is returned. The dump prints records in the
 * word order the parser expects.
 */
#include "game/play/LevelText.h"

#include <charconv>
#include <cmath>
#include <sstream>
#include <vector>

namespace {

// The marble row: marbles of radius 0.03 sit at y 0.9375, so nothing of a
// normal level may reach below this line.
constexpr float kRowTop = 0.9375f - 0.03f;

// Read cursor over the words of one line. Next does not check for the end, so callers test Done
// first.
struct Tokens {
  std::vector<std::string> words;
  size_t at = 0;
  bool Done() const { return at >= words.size(); }
  const std::string& Next() { return words[at++]; }
};

// The whole word must be a number: for '0.5x' from_chars stops at the x, ptr is not end and the
// word is refused. It would accept 'inf' and 'nan', hence the isfinite test.
bool ParseFloat(const std::string& word, float* out) {
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, *out);
  return ec == std::errc() && ptr == end && std::isfinite(*out);
}

bool ParseInt(const std::string& word, int* out) {
  const char* end = word.data() + word.size();
  auto [ptr, ec] = std::from_chars(word.data(), end, *out);
  return ec == std::errc() && ptr == end;
}

// Without a precision argument to_chars writes the shortest text that reads back as the same
// float, and 32 characters are more than any float needs.
std::string Num(float v) {
  char buffer[32];
  auto [ptr, ec] = std::to_chars(buffer, buffer + sizeof buffer, v);
  return ec == std::errc() ? std::string(buffer, ptr) : "0";
}

// State of one compile. Each record method fills a zeroed local record and stores it only when its
// line parsed, so omitted optional fields stay 0.
struct Parser {
  std::unique_ptr<LevelImage> image = NewLevelImage();
  std::string error;
  int line = 0;
  bool kindSet = false, reservedSet = false;
  LevelLines lines;

  bool Fail(const std::string& why) {
    error = std::to_string(line) + ": " + why;
    return false;
  }
  bool Float(Tokens& t, float* out, const char* what) {
    if (t.Done()) return Fail(std::string("missing ") + what);
    const std::string& w = t.Next();
    return ParseFloat(w, out) || Fail(std::string("bad ") + what + " '" + w + "'");
  }
  bool Int(Tokens& t, int* out, const char* what) {
    if (t.Done()) return Fail(std::string("missing ") + what);
    const std::string& w = t.Next();
    return ParseInt(w, out) || Fail(std::string("bad ") + what + " '" + w + "'");
  }
  // Runs before a record is parsed, which keeps the index used for storing it below the limit. The
  // count is that of the records already stored.
  bool Room(int count, const char* what) {
    return count < kLevelMaxRecords || Fail(std::string("more than 255 ") + what);
  }

  bool Ball(Tokens& t) {
    LevelHeader& h = image->header;
    if (!Room(h.ballCount, "balls")) return false;
    LevelBallRecord r{};
    if (!Float(t, &r.x, "x") || !Float(t, &r.y, "y") || !Float(t, &r.radius, "radius")) return false;
    while (!t.Done()) {
      const std::string key = t.Next();
      int value = 0;
      if (key == "colour") {
        if (!Int(t, &value, "colour")) return false;
        r.colour = value;
      } else if (key == "motion") {
        if (!Int(t, &value, "motion")) return false;
        r.motion = value;
      } else if (key == "side") {
        if (t.Done()) return Fail("missing side");
        const std::string side = t.Next();
        if (side != "player" && side != "opponent") return Fail("side is player or opponent");
        // 1 marks a player ball and 0 an opponent one, so a ball without a side counts as the
        // opponent's.
        r.side = side == "player" ? 1 : 0;
      } else {
        return Fail("unknown ball field '" + key + "'");
      }
    }
    // Pushed together with the record, so lines.balls[i] is the source line of image->balls[i];
    // the validator's messages rest on that match.
    lines.balls.push_back(line);
    image->balls[h.ballCount++] = r;
    return true;
  }

  bool Wall(Tokens& t) {
    LevelHeader& h = image->header;
    if (!Room(h.wallCount, "walls")) return false;
    LevelWallRecord r{};
    bool points = false;
    // The word 'points' ends the named fields and all that follows is read as coordinates, so
    // style, motion and centre must come before it.
    while (!t.Done() && !points) {
      const std::string key = t.Next();
      int value = 0;
      if (key == "style") {
        if (!Int(t, &value, "style")) return false;
        r.style = value;
      } else if (key == "motion") {
        if (!Int(t, &value, "motion")) return false;
        r.motion = value;
      } else if (key == "centre") {
        if (!Float(t, &r.centreX, "centre x") || !Float(t, &r.centreY, "centre y")) return false;
      } else if (key == "points") {
        points = true;
      } else {
        return Fail("unknown wall field '" + key + "'");
      }
    }
    if (!points) return Fail("wall without points");
    int n = 0;
    while (!t.Done()) {
      // Checked before the pair is read, so a point beyond the limit is never written. With seven
      // numbers, three points are stored and the fourth fails with 'missing point y'.
      if (n >= kLevelMaxWallPoints) return Fail("a wall has at most 32 points");
      if (!Float(t, &r.points[n][0], "point x") || !Float(t, &r.points[n][1], "point y")) return false;
      ++n;
    }
    r.pointCount = n;
    r.anchorX = r.points[0][0], r.anchorY = r.points[0][1];
    lines.walls.push_back(line);
    image->walls[h.wallCount++] = r;
    return true;
  }

  bool Hole(Tokens& t) {
    LevelHeader& h = image->header;
    if (!Room(h.holeCount, "black holes")) return false;
    LevelHoleRecord r{};
    if (!Float(t, &r.x, "x") || !Float(t, &r.y, "y") || !Float(t, &r.radius, "radius")) return false;
    while (!t.Done()) {
      const std::string key = t.Next();
      int value = 0;
      if (key != "spin") return Fail("unknown hole field '" + key + "'");
      if (!Int(t, &value, "spin")) return false;
      r.spin = value;
    }
    lines.holes.push_back(line);
    image->holes[h.holeCount++] = r;
    return true;
  }

  bool Teleport(Tokens& t) {
    LevelHeader& h = image->header;
    if (!Room(h.teleportCount, "teleports")) return false;
    LevelTeleportRecord r{};
    if (!Float(t, &r.x, "x") || !Float(t, &r.y, "y") || !Float(t, &r.size, "size")) return false;
    if (!t.Done()) return Fail("unexpected '" + t.Next() + "'");
    lines.teleports.push_back(line);
    image->teleports[h.teleportCount++] = r;
    return true;
  }

  // The line must hold at least one word, as Next is called without a Done test; CompileLevelText
  // skips empty lines.
  bool Line(Tokens& t) {
    const std::string what = t.Next();
    if (what == "kind") {
      if (t.Done()) return Fail("missing kind");
      const std::string kind = t.Next();
      if (kind != "normal" && kind != "challenge") return Fail("kind is normal or challenge");
      image->header.kind = kind == "challenge" ? kLevelKindChallenge : 0;
      // The default follows the kind unless a reserved line was already read, so the two may stand
      // in either order: 'reserved 5' before 'kind challenge' keeps the 5.
      if (!reservedSet) image->header.reserved = kind == "challenge" ? 2 : 0;
      kindSet = true;
      return t.Done() || Fail("unexpected '" + t.Next() + "'");
    }
    if (what == "reserved") {
      int value = 0;
      if (!Int(t, &value, "reserved")) return false;
      image->header.reserved = value;
      reservedSet = true;
      return true;
    }
    if (what == "ball") return Ball(t);
    if (what == "wall") return Wall(t);
    if (what == "hole") return Hole(t);
    if (what == "teleport") return Teleport(t);
    return Fail("unknown line '" + what + "'");
  }
};

float SegmentDistance(float px, float py, float sx, float sy, float ex, float ey) {
  const float vx = ex - sx, vy = ey - sy;
  const float len = vx * vx + vy * vy;
  float u = len > 0 ? ((px - sx) * vx + (py - sy) * vy) / len : 0;
  u = u < 0 ? 0 : u > 1 ? 1 : u;
  const float dx = px - (sx + u * vx), dy = py - (sy + u * vy);
  return std::sqrt(dx * dx + dy * dy);
}

// Each d tells on which side of one edge the point lies, and only a mix of signs puts it outside,
// so either winding works and a point on an edge is inside. With a (0, 0), b (1, 0), c (0, 1), the
// point (0.25, 0.25) gives 0.25, 0.5, 0.25, inside; (1, 1) gives 1, -1, 1, outside.
bool InTriangle(float px, float py, const float a[2], const float b[2], const float c[2]) {
  const float d1 = (px - b[0]) * (a[1] - b[1]) - (a[0] - b[0]) * (py - b[1]);
  const float d2 = (px - c[0]) * (b[1] - c[1]) - (b[0] - c[0]) * (py - c[1]);
  const float d3 = (px - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (py - a[1]);
  const bool negative = d1 < 0 || d2 < 0 || d3 < 0;
  const bool positive = d1 > 0 || d2 > 0 || d3 > 0;
  return !(negative && positive);
}

// Distance from a point to a wall (0 inside it).
float WallDistance(const LevelWallRecord& w, float x, float y) {
  const int n = w.pointCount;
  // The points form a triangle strip, not an outline: four points give the triangles 0-1-2 and
  // 1-2-3.
  for (int k = 0; k + 2 < n; ++k)
    if (InTriangle(x, y, w.points[k], w.points[k + 1], w.points[k + 2])) return 0;
  float best = 1e9f;
  // Linking each point to the next two covers all edges of the strip; for four points those are
  // 0-1, 0-2, 1-2, 1-3 and 2-3.
  for (int i = 0; i + 1 < n; ++i)
    for (int j = i + 1; j < n && j <= i + 2; ++j)
      best = std::min(best, SegmentDistance(x, y, w.points[i][0], w.points[i][1], w.points[j][0], w.points[j][1]));
  return best;
}

float Distance(float ax, float ay, float bx, float by) { return std::hypot(ax - bx, ay - by); }

// A round object for the overlap checks.
struct Disc {
  float x, y, r;
  std::string name;
  std::string where;
};

}  // namespace

std::unique_ptr<LevelImage> CompileLevelText(const std::string& source, std::string* error) {
  Parser parser;
  std::istringstream in(source);
  std::string text;
  while (std::getline(in, text)) {
    // Counted before blank lines are skipped, so the numbers in messages match the source.
    ++parser.line;
    const size_t hash = text.find('#');
    if (hash != std::string::npos) text.resize(hash);
    Tokens t;
    std::istringstream words(text);
    // Extraction splits at any whitespace, including a carriage return left by getline, so Windows
    // line ends do no harm.
    for (std::string w; words >> w;) t.words.push_back(w);
    if (t.words.empty()) continue;
    if (!parser.Line(t)) {
      *error = parser.error;
      return nullptr;
    }
  }
  if (!parser.kindSet) {
    *error = "0: no 'kind' line";
    return nullptr;
  }
  const std::string problem = ValidateLevelImage(*parser.image, &parser.lines);
  if (!problem.empty()) {
    *error = problem;
    return nullptr;
  }
  return std::move(parser.image);
}

std::string ValidateLevelImage(const LevelImage& image, const LevelLines* lines) {
  // Builds the 'LINE: ' prefix from the list picked by member pointer; without lines, or with a
  // list too short for i, the number is 0.
  auto at = [lines](const std::vector<int> LevelLines::*list, int i) {
    const int line = lines && i < static_cast<int>((lines->*list).size()) ? (lines->*list)[i] : 0;
    return std::to_string(line) + ": ";
  };
  const LevelHeader& h = image.header;
  for (int count : {h.ballCount, h.wallCount, h.holeCount, h.teleportCount})
    if (count < 0 || count > kLevelMaxRecords) return "0: a count outside 0-255";
  const bool challenge = h.kind == kLevelKindChallenge;
  if (h.ballCount == 0) return "0: a level needs at least one ball";
  if (h.teleportCount % 2 != 0) return "0: teleports come in pairs";
  // A normal level keeps the strip below 0.9075 clear for the marbles; a challenge level may use
  // the board down to 1.
  const float bottom = challenge ? 1.0f : kRowTop;
  std::vector<Disc> discs;
  auto inBoard = [](float v) { return v >= 0 && v <= 1; };

  for (int i = 0; i < h.ballCount; ++i) {
    const LevelBallRecord& b = image.balls[i];
    const std::string name = "ball " + std::to_string(i + 1);
    if (!inBoard(b.x) || !inBoard(b.y)) return at(&LevelLines::balls, i) + name + " lies off the board";
    // Written as a negated range test so that a NaN, for which both comparisons are false, is
    // refused.
    if (!(b.radius >= kLevelMinBallRadius && b.radius <= kLevelMaxBallRadius))
      return at(&LevelLines::balls, i) + name + " needs a radius of 0.01 to 0.05";
    if (b.colour < 0 || b.colour > 7) return at(&LevelLines::balls, i) + name + " needs a colour of 0 to 7";
    if (b.motion < 0 || b.motion > 6) return at(&LevelLines::balls, i) + name + " needs a motion of 0 to 6";
    if (challenge && b.motion != 0) return at(&LevelLines::balls, i) + name + ": balls of a challenge level do not move";
    if (b.y + b.radius > bottom) return at(&LevelLines::balls, i) + name + " reaches into the marble row";
    // These motions are taken to circle the board's centre, so the lowest point of the orbit
    // counts. A ball at (0.9, 0.5) with radius 0.03 starts well clear but comes down to 0.5 + 0.4
    // + 0.03 = 0.93, past 0.9075.
    if ((b.motion == 5 || b.motion == 6) &&
        0.5f + Distance(b.x, b.y, 0.5f, 0.5f) + b.radius > bottom)
      return at(&LevelLines::balls, i) + name + " circles into the marble row";
    discs.push_back({b.x, b.y, b.radius, name, at(&LevelLines::balls, i)});
  }
  for (int i = 0; i < h.wallCount; ++i) {
    const LevelWallRecord& w = image.walls[i];
    const std::string name = "wall " + std::to_string(i + 1);
    if (w.pointCount < 3 || w.pointCount > kLevelMaxWallPoints) return at(&LevelLines::walls, i) + name + " needs 3 to 32 points";
    if (w.style < 0 || w.style > 9) return at(&LevelLines::walls, i) + name + " needs a style of 0 to 9";
    if (w.motion < 0 || w.motion > 6) return at(&LevelLines::walls, i) + name + " needs a motion of 0 to 6";
    float reach = 0;
    for (int p = 0; p < w.pointCount; ++p) {
      if (!inBoard(w.points[p][0]) || !inBoard(w.points[p][1])) return at(&LevelLines::walls, i) + name + " lies off the board";
      if (w.points[p][1] > bottom) return at(&LevelLines::walls, i) + name + " reaches into the marble row";
      reach = std::max(reach, Distance(w.points[p][0], w.points[p][1], w.centreX, w.centreY));
    }
    // A turning wall brings its farthest point directly below its centre at the lowest. With
    // centre y 0.6 and a reach of 0.35 that is 0.95, too low for a normal level.
    if ((w.motion == 5 || w.motion == 6) && w.centreY + reach > bottom)
      return at(&LevelLines::walls, i) + name + " turns into the marble row";
    // Earlier walls have passed the point count test, which WallDistance needs. The exact
    // comparison works because a point inside a triangle returns a literal 0.
    for (int j = 0; j < i; ++j)
      for (int p = 0; p < w.pointCount; ++p)
        if (WallDistance(image.walls[j], w.points[p][0], w.points[p][1]) == 0)
          return at(&LevelLines::walls, i) + name + " overlaps wall " + std::to_string(j + 1);
  }
  for (int i = 0; i < h.holeCount; ++i) {
    const LevelHoleRecord& o = image.holes[i];
    const std::string name = "hole " + std::to_string(i + 1);
    if (!inBoard(o.x) || !inBoard(o.y)) return at(&LevelLines::holes, i) + name + " lies off the board";
    if (!(o.radius > 0 && o.radius <= kLevelMaxHoleRadius))
      return at(&LevelLines::holes, i) + name + " needs a radius above 0 and at most 0.2";
    if (o.y + o.radius > bottom) return at(&LevelLines::holes, i) + name + " reaches into the marble row";
    discs.push_back({o.x, o.y, o.radius, name, at(&LevelLines::holes, i)});
  }
  for (int i = 0; i < h.teleportCount; ++i) {
    const LevelTeleportRecord& t = image.teleports[i];
    const std::string name = "teleport " + std::to_string(i + 1);
    if (!inBoard(t.x) || !inBoard(t.y)) return at(&LevelLines::teleports, i) + name + " lies off the board";
    if (!(t.size > 0 && t.size <= kLevelMaxTeleportSize))
      return at(&LevelLines::teleports, i) + name + " needs a size above 0 and at most 0.1";
    if (t.y + t.size > bottom) return at(&LevelLines::teleports, i) + name + " reaches into the marble row";
    discs.push_back({t.x, t.y, t.size, name, at(&LevelLines::teleports, i)});
  }
  // Each pair is tested once and the later disc's line is reported. The comparison is strict, so
  // discs that just touch pass.
  for (size_t i = 0; i < discs.size(); ++i) {
    for (size_t j = 0; j < i; ++j)
      if (Distance(discs[i].x, discs[i].y, discs[j].x, discs[j].y) < discs[i].r + discs[j].r)
        return discs[i].where + discs[i].name + " overlaps " + discs[j].name;
    // A centre inside a wall has distance 0, which is below each radius, as all were checked to be
    // above 0.
    for (int w = 0; w < h.wallCount; ++w)
      if (WallDistance(image.walls[w], discs[i].x, discs[i].y) < discs[i].r)
        return discs[i].where + discs[i].name + " overlaps wall " + std::to_string(w + 1);
  }
  return "";
}

std::string DumpLevelImage(const LevelImage& image) {
  const LevelHeader& h = image.header;
  const bool challenge = h.kind == kLevelKindChallenge;
  std::string out = std::string("kind ") + (challenge ? "challenge" : "normal") + "\n";
  // Written even when it equals the default, so the compiled value does not hang on the kind line.
  out += "reserved " + std::to_string(h.reserved) + "\n";
  // Bounded by the array limit as well, since the image may not have been validated; the loops
  // below do the same.
  for (int i = 0; i < h.ballCount && i < kLevelMaxRecords; ++i) {
    const LevelBallRecord& b = image.balls[i];
    out += "ball " + Num(b.x) + " " + Num(b.y) + " " + Num(b.radius);
    // A challenge ball prints its side and a normal one its colour and motion, the fields
    // PlayField::LoadLevelImage reads for that kind of level.
    if (challenge) out += b.side == 1 ? " side player" : " side opponent";
    else out += " colour " + std::to_string(b.colour) + " motion " + std::to_string(b.motion);
    out += "\n";
  }
  for (int i = 0; i < h.wallCount && i < kLevelMaxRecords; ++i) {
    const LevelWallRecord& w = image.walls[i];
    out += "wall style " + std::to_string(w.style) + " motion " + std::to_string(w.motion) + " centre " +
           Num(w.centreX) + " " + Num(w.centreY) + " points";
    for (int p = 0; p < w.pointCount && p < kLevelMaxWallPoints; ++p) {
      out += ' ';
      out += Num(w.points[p][0]);
      out += ' ';
      out += Num(w.points[p][1]);
    }
    out += "\n";
  }
  for (int i = 0; i < h.holeCount && i < kLevelMaxRecords; ++i) {
    const LevelHoleRecord& o = image.holes[i];
    out += "hole " + Num(o.x) + " " + Num(o.y) + " " + Num(o.radius) + " spin " + std::to_string(o.spin) + "\n";
  }
  for (int i = 0; i < h.teleportCount && i < kLevelMaxRecords; ++i) {
    const LevelTeleportRecord& t = image.teleports[i];
    out += "teleport " + Num(t.x) + " " + Num(t.y) + " " + Num(t.size) + "\n";
  }
  return out;
}
