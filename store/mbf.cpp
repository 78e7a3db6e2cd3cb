#include "store/mbf.h"

#include <bit>
#include <cmath>

namespace dh {

// Both formats keep 24 significant bits; their exponents differ by 2. A
// value that is a normal float on both sides moves bit for bit.
constexpr std::uint32_t kMantissa = 0x7FFFFF;

float MbfToFloat(const std::uint8_t b[4]) {
  const int e = b[3];
  if (e == 0) return 0.0f;
  const std::uint32_t m = (static_cast<std::uint32_t>(b[2] & 0x7F) << 16) |
                          (static_cast<std::uint32_t>(b[1]) << 8) | b[0];
  if (e >= 3) {
    const std::uint32_t sign = (b[2] & 0x80) ? 0x80000000u : 0;
    return std::bit_cast<float>(sign | static_cast<std::uint32_t>(e - 2) << 23 | m);
  }
  const double value = std::ldexp(1.0 + m / 8388608.0, e - 129);
  return static_cast<float>((b[2] & 0x80) ? -value : value);
}

void FloatToMbf(float value, std::uint8_t b[4]) {
  const std::uint32_t bits = std::bit_cast<std::uint32_t>(value);
  const std::uint32_t exponent = bits >> 23 & 0xFF;
  if (exponent >= 1 && exponent <= 253) {
    const std::uint32_t m = bits & kMantissa;
    b[0] = static_cast<std::uint8_t>(m & 0xFF);
    b[1] = static_cast<std::uint8_t>((m >> 8) & 0xFF);
    b[2] = static_cast<std::uint8_t>(((m >> 16) & 0x7F) | (bits >> 31 ? 0x80 : 0));
    b[3] = static_cast<std::uint8_t>(exponent + 2);
    return;
  }
  b[0] = b[1] = b[2] = b[3] = 0;
  if (std::isnan(value) || value == 0.0f) return;
  const bool negative = std::signbit(value);
  const double magnitude = std::fabs(static_cast<double>(value));
  std::uint32_t m = 0;
  int e = 0;
  if (std::isinf(magnitude) || magnitude >= std::ldexp(1.0, 127)) {
    e = 255;  // the largest value the format holds
    m = 0x7FFFFF;
  } else {
    int exp = 0;
    const double f = std::frexp(magnitude, &exp);  // magnitude = f * 2^exp, 0.5 <= f < 1
    e = exp + 128;
    if (e < 1) {
      // Below the smallest value 2^-128: round to it or to 0.
      if (magnitude < std::ldexp(1.0, -129)) return;
      e = 1;
      m = 0;
    } else {
      m = static_cast<std::uint32_t>(std::ldexp(2.0 * f - 1.0, 23));
    }
  }
  b[0] = static_cast<std::uint8_t>(m & 0xFF);
  b[1] = static_cast<std::uint8_t>((m >> 8) & 0xFF);
  b[2] = static_cast<std::uint8_t>(((m >> 16) & 0x7F) | (negative ? 0x80 : 0));
  b[3] = static_cast<std::uint8_t>(e);
}

}  // namespace dh
