// Writers of small PNG and JPEG files for the decoding tests, made with
// libpng and libjpeg from pixel values given in code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct TestPng {
  int width = 1;
  int height = 1;
  int colourType = 2;  // PNG_COLOR_TYPE_*
  int bitDepth = 8;
  std::vector<uint8_t> rows;            // packed rows as libpng expects them
  std::vector<uint8_t> palette{};       // r,g,b triples for palette pictures
  std::vector<uint8_t> transparency{};  // tRNS alpha per palette index
  double gamma{};                       // writes a gAMA chunk when not 0
  bool interlaced = false;              // Adam7
};

// Writes the PNG; returns the file's bytes.
std::vector<uint8_t> EncodePng(const TestPng& png);

// A width x height RGB JPEG of the given colour (grey when `grey`).
std::vector<uint8_t> EncodeJpeg(int width, int height, uint8_t r, uint8_t g, uint8_t b, bool grey,
                                bool progressive);

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
