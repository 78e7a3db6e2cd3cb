#pragma once
// Microsoft Binary Format singles: byte 3 the exponent (0 = the value 0),
// bit 7 of byte 2 the sign, 23 bits of mantissa below it, bias 129.
#include <bit>
#include <cstdint>

namespace dh {

float MbfToFloat(const std::uint8_t bytes[4]);
// Every finite float whose exponent MBF can hold is stored exactly; others
// become the nearest MBF value (0, the smallest, or the largest). NaN is 0.
void FloatToMbf(float value, std::uint8_t bytes[4]);
// The value as the format holds it: FloatToMbf, then MbfToFloat.
inline float MbfRounded(float value) {
  const std::uint32_t exponent = std::bit_cast<std::uint32_t>(value) >> 23 & 0xFF;
  if (exponent >= 1 && exponent <= 253) return value;  // a normal float in both formats
  std::uint8_t b[4];
  FloatToMbf(value, b);
  return MbfToFloat(b);
}

}  // namespace dh
