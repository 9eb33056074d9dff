// Number-to-integer conversions for library arguments: truncation toward
// zero that saturates at the type's limits (NaN gives 0), so no script value
// reaches an undefined floating-point conversion.
#pragma once

#include <cmath>
#include <limits>

template <typename Int>
Int SaturatingCast(double n) {
  if (std::isnan(n)) return 0;
  if (n <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  if (n >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  return static_cast<Int>(n);
}
