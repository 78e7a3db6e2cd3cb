#pragma once
// The value of a number the caller typed as a line.
#include <string_view>

namespace dh {

// Decimal text as the game reads it: leading blanks skipped, an optional
// sign, digits with an optional decimal point; reading stops at the first
// other character. A line without a number is 0.
double DecimalValue(std::string_view text);

}  // namespace dh
