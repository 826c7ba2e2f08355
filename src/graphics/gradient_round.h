// Rounding shared by the gradient builder and the dithering: to the nearest
// integer, an exact half going to the even neighbour.
#pragma once

#include <cmath>
#include <cstdint>

namespace talvoc::graphics {

// num / den (den above 0), in exact integer arithmetic.
inline int64_t RoundedQuotient(int64_t num, int64_t den) {
  int64_t q = num / den;  // truncated toward zero
  const int64_t r = num % den;
  const int64_t twice = 2 * (r < 0 ? -r : r);
  if (twice > den || (twice == den && (q & 1) != 0)) q += num < 0 ? -1 : 1;
  return q;
}

// In extended precision; the default rounding mode sends halves to even.
inline int64_t RoundHalfEven(long double x) { return std::llrint(x); }

}  // namespace talvoc::graphics
