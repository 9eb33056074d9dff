// Blowfish's initial state: the fractional hexadecimal digits of pi.
#pragma once

#include <cstdint>

extern const uint32_t kBlowfishInitialP[18];
extern const uint32_t kBlowfishInitialS[4][256];
