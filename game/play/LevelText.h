// The readable source form of a level, one line per object:
//
//   kind normal | challenge
//   reserved N                       (optional; 0, or 2 in a challenge level)
//   ball X Y RADIUS [colour C] [motion M] [side player|opponent]
//   wall [style S] [motion M] [centre X Y] points X1 Y1 X2 Y2 X3 Y3 ...
//   hole X Y RADIUS [spin S]
//   teleport X Y SIZE
//
// '#' starts a comment. CompileLevelText parses and checks a source (counts,
// ranges, radii, point counts, overlaps, the marble row, teleport pairs) and
// reports the first fault with its line number; DumpLevelImage prints an image
// back in the same form.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "game/play/LevelFile.h"

// Null on failure, with `error` as "LINE: reason" (line 0 for the whole file).
std::unique_ptr<LevelImage> CompileLevelText(const std::string& source, std::string* error);

// Source line of each record, by kind, for the messages of the checks.
struct LevelLines {
  std::vector<int> balls, walls, holes, teleports;
};

// Checks an image against the rules of our levels; empty when it passes, else
// "LINE: reason" (line 0 when `lines` does not know the record).
std::string ValidateLevelImage(const LevelImage& image, const LevelLines* lines = nullptr);

// The source form of an image; compiling it gives the same image (floats are
// printed in their shortest exact form).
std::string DumpLevelImage(const LevelImage& image);
