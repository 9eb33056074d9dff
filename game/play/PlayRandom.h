// The play's one source of chance. Every random draw of the board, the bonuses,
// the effects and the computer opponent goes through PlayRand, so a level, a
// seed and a list of shots always play out the same way on every run.
// Main thread only.
#pragma once

#include <cstdint>

// Restarts the sequence. The game seeds it once at start; tools and tests seed
// it before each run they want to repeat.
void SeedPlayRandom(uint32_t seed);

// The next draw, 0 to kPlayRandMax inclusive.
int PlayRand();

inline constexpr int kPlayRandMax = 0x7FFF;

// The generator's whole state, so a caller can set it aside and put it back.
uint64_t GetPlayRandomState();
void SetPlayRandomState(uint64_t state);
