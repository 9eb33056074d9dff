// Number-to-integer conversions: the one rule for every integer argument of
// the libraries, the byte layouts and the bit operators. Truncation toward
// zero; NaN and values outside the target range give 0, so no script value
// reaches an undefined floating-point conversion and no count runs away.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

namespace script {

// Truncates toward zero to a 64-bit integer; out of range (or NaN) gives 0.
inline std::int64_t TruncateToInt64(double n) {
  // 2^63 is exactly representable; anything at or beyond it (and NaN, for
  // which both tests fail) has no defined integer value.
  if (!(n > -9223372036854775808.0 && n < 9223372036854775808.0)) return 0;
  return static_cast<std::int64_t>(n);
}

// Truncates toward zero to a 32-bit integer; out of range (or NaN) gives 0.
inline std::int32_t TruncateToInt32OrZero(double n) {
  if (!(n > -2147483649.0 && n < 2147483648.0)) return 0;
  return static_cast<std::int32_t>(n);
}

}  // namespace script

// Truncation that clamps at the type's limits (NaN gives 0), for engine
// bindings whose values are sizes and positions rather than script integers.
template <typename Int>
Int SaturatingCast(double n) {
  if (std::isnan(n)) return 0;
  if (n <= static_cast<double>(std::numeric_limits<Int>::min())) return std::numeric_limits<Int>::min();
  if (n >= static_cast<double>(std::numeric_limits<Int>::max())) return std::numeric_limits<Int>::max();
  return static_cast<Int>(n);
}
