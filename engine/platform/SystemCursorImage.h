// The built-in arrow pointer as a 32 x 32 paletted PNG carried in the program
// (made at build time from data/base/cursor/arrow.txt). Its tip is at (2, 2);
// full magenta around it is transparent.
#pragma once

#include <cstddef>

extern const unsigned char kSystemCursorPng[];
extern const size_t kSystemCursorPngSize;
