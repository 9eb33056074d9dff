// Golden-image comparison for rendering tests. Images live in
// tests/platform/gfx/golden/<name>.png (or a folder the caller names); with
// VANTOREL_UPDATE_GOLDEN=1 in the environment the rendered image replaces the
// stored one, to be checked by eye before it is committed.
#pragma once

#include <string>

#include "platform/gfx/SurfacePng.h"

namespace gfxtest {

// Empty when the images match within `tolerance` per channel; otherwise a
// description of the first difference.
std::string CompareWithGolden(const gfx::ArgbImage& image, const std::string& folder, const std::string& name,
                              int tolerance);

}  // namespace gfxtest
