// Writes a paletted picture as a PNG: the smallest bit depth that holds the
// palette, a transparency chunk only when some colour is not opaque, and no
// time or text chunks, so equal pictures give equal bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ImageRecipe.h"

// False (with the reason in `error`) when libpng refuses the picture.
bool EncodePalettePng(const PalettedImage& image, std::vector<uint8_t>* png, std::string* error);
