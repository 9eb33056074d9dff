// The coverage runs with AVX2: eight pixels a step. This file alone is built
// with AVX2 enabled (platform/gfx/deps.cmake); see CoverageRunsLoop.h.
#include <cstdint>

#include "platform/gfx/CoverageRunsLoop.h"

#if defined(__AVX2__)
#include "platform/gfx/CoverageStepAvx2.h"

namespace gfx::coverage {

DrawRunsFn Avx2Runs() {
  return &DrawRunsWith<Avx2Step>;
}

}  // namespace gfx::coverage

#else

namespace gfx::coverage {
DrawRunsFn Avx2Runs() {
  return nullptr;
}
}  // namespace gfx::coverage

#endif
