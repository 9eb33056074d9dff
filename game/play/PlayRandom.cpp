#include "game/play/PlayRandom.h"

namespace {

uint64_t gState = 0x853C49E6748FEA9BULL;

}  // namespace

void SeedPlayRandom(uint32_t seed) {
  gState = 0x853C49E6748FEA9BULL ^ (static_cast<uint64_t>(seed) * 0x9E3779B97F4A7C15ULL);
}

// A permuted congruential step: cheap, and its low bits are as good as its high
// ones, which matters since the rules take draws modulo small numbers.
int PlayRand() {
  const uint64_t old = gState;
  gState = old * 6364136223846793005ULL + 1442695040888963407ULL;
  const uint32_t xorshifted = static_cast<uint32_t>(((old >> 18u) ^ old) >> 27u);
  const uint32_t rot = static_cast<uint32_t>(old >> 59u);
  const uint32_t value = (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
  return static_cast<int>(value & kPlayRandMax);
}

uint64_t GetPlayRandomState() { return gState; }

void SetPlayRandomState(uint64_t state) { gState = state; }
