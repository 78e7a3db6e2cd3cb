/*
 * Converts between a record's bytes and its text, integer and single values, finding each number's
 * place through the offset functions and leaving the neighbouring slots untouched.
 */
#include "store/raw_record.h"

#include <algorithm>
#include <cassert>

#include "store/fault.h"
#include "store/mbf.h"

namespace dh {

std::string RawRecord::Text() const {
  return std::string(bytes.begin(), bytes.begin() + kTextWidth);
}

void RawRecord::SetText(std::string_view text) {
  // Blanking the whole field first removes the tail of a longer old text.
  std::fill(bytes.begin(), bytes.begin() + kTextWidth, ' ');
  std::copy_n(text.begin(), std::min<std::size_t>(text.size(), kTextWidth), bytes.begin());
}

void RawRecord::SetInt(int k, int value) {
  assert(k >= 1 && k <= 21);
  if (!FitsInt(value)) {
    throw RunTimeError(kOverflow, "Overflow");
  }
  // The unsigned copy makes the split into bytes plain for negative values: -2 becomes 0xFFFE,
  // stored as FE, then FF.
  const auto u = static_cast<std::uint16_t>(static_cast<std::int16_t>(value));
  const int o = IntOffset(k);
  bytes[o] = static_cast<std::uint8_t>(u & 0xFF);
  bytes[o + 1] = static_cast<std::uint8_t>(u >> 8);
}

float RawRecord::Single(int k) const {
  assert(k == 1 || k == 2);
  return MbfToFloat(&bytes[SingleOffset(k)]);
}

void RawRecord::SetSingle(int k, float value) {
  assert(k == 1 || k == 2);
  FloatToMbf(value, &bytes[SingleOffset(k)]);
}

}  // namespace dh
