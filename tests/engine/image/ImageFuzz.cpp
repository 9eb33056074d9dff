// Fuzz target: any bytes through both picture decoders, the PNG one also a
// few rows at a time as the load screen runs it.
#include <cstdint>
#include <cstdlib>

#include "engine/files/TFile.h"
#include "engine/image/ImageDecoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const uint8_t kEmpty = 0;
  RegisterMemoryFile("fuzz.img", size ? data : &kEmpty, size);
  uint8_t* pixels = nullptr;
  int width = 0, height = 0, side = 0;
  bool hasAlpha = false;
  if (LoadPngImage("fuzz.img", &pixels, &width, &height, &side, &hasAlpha)) free(pixels);
  pixels = nullptr;
  PngRowDecoder slices;
  if (slices.Open("fuzz.img")) {
    while (slices.DecodeRows(3) == PngRowDecoder::Status::kMore) {
    }
    free(slices.TakePixels());
  }
  if (LoadJpegImage("fuzz.img", &pixels, &width, &height, &side)) free(pixels);
  RegisterMemoryFile("fuzz.img", nullptr, 0);
  return 0;
}
