// Base64 text encoding with the standard alphabet and "=" padding, no line breaks.
#pragma once

#include <cstddef>

// Characters that encoding `length` bytes gives: ((length + 2) / 3) * 4.
size_t Base64EncodedSize(size_t length);
// Bytes to reserve for decoding `length` characters: the length rounded up to a
// multiple of 4, divided by 4, times 3.
size_t Base64DecodedSize(size_t length);

// Writes Base64EncodedSize(length) characters (no terminator); returns their count.
size_t Base64Encode(char* output, const void* data, size_t length);
// Decodes `length` characters (completed with "=" to a multiple of 4) and returns
// the exact byte count. Characters outside the alphabet count as zero bits.
size_t Base64Decode(void* output, const char* text, size_t length);
