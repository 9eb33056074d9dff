/*
 * Places new rows in a score table that is kept best first, cuts it to its limit and numbers the
 * rows again from the top.
 */
#include "engine/scores/ScoreTable.h"

#include <algorithm>

void RankScores(std::vector<ScoreEntry>* entries) {
  for (size_t i = 0; i < entries->size(); ++i) {
    ScoreEntry& e = (*entries)[i];
    // The rank above was set in this same pass, so a tie of any length carries its first rank
    // down.
    e.rank = (i > 0 && e.score == (*entries)[i - 1].score) ? (*entries)[i - 1].rank : static_cast<int>(i) + 1;
  }
}

void InsertScore(ScoreTable* table, ScoreEntry entry, bool onePerPlayer) {
  std::vector<ScoreEntry>& rows = table->entries;
  if (onePerPlayer) {
    const auto own =
        std::find_if(rows.begin(), rows.end(), [&](const ScoreEntry& e) { return e.name == entry.name; });
    if (own != rows.end()) {
      if (own->score >= entry.score) return;
      entry.guid = own->guid;
      rows.erase(own);
    }
  }
  // Searched after the erase, which would have invalidated the iterator.
  const auto at =
      std::find_if(rows.begin(), rows.end(), [&](const ScoreEntry& e) { return e.score < entry.score; });
  if (at - rows.begin() < kMaxLocalScores) rows.insert(at, std::move(entry));
  if (rows.size() > static_cast<size_t>(kMaxLocalScores)) rows.resize(kMaxLocalScores);
  RankScores(&rows);
}
