// The colour the test game fills its window with (0xRRGGBB).
#pragma once

constexpr unsigned long kTestGameColour = 0x2a7fd4;
