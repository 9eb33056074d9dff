// Score tables of the high-score store: rows best first, ranks shared by ties.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/core/TString.h"

struct ScoreEntry {
  int rank = 0;
  int score = 0;
  TString name;
  TString gameData;
  TString serverData;  // raw XML sent inside the submitted score
  TString version;
  uint8_t loaded = 0;  // local rows: read or added in this run; server rows: the anonymous flag
  uint8_t submitted = 0;
  TString guid;
};

struct ScoreTable {
  TString name;
  std::vector<ScoreEntry> entries;
};

// A local table keeps at most this many rows.
constexpr int kMaxLocalScores = 500;

// Ranks in order: equal scores share the rank of the first of them, any other
// row is ranked by its 1-based position (100, 90, 90, 80 -> 1, 2, 2, 4).
void RankScores(std::vector<ScoreEntry>* entries);

// Inserts `entry` below every row with a score at least as high, keeping at most
// kMaxLocalScores rows (a full table drops its last row, which may be the new
// one), then re-ranks. With `onePerPlayer`, the player's first row is replaced
// only when the new score beats it, and then lends the new row its guid.
void InsertScore(ScoreTable* table, ScoreEntry entry, bool onePerPlayer);
