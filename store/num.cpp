/*
 * Formats numbers as text with a leading sign or blank, taking a quick integer path for whole
 * values below 1e18 and printf for the rest.
 */
#include "store/num.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>

namespace dh {

std::string Num(double x) {
  const double a = std::fabs(x);
  // Every whole double below 1e18 fits a 64-bit integer exactly.
  if (a == std::floor(a) && a < 1e18) {
    // One sign and at most 18 digits need 19 characters.
    char buf[20];
    buf[0] = x < 0 ? '-' : ' ';
    char* end = std::to_chars(buf + 1, buf + sizeof buf, static_cast<std::uint64_t>(a)).ptr;
    return std::string(buf, end);
  }
  return NumByPrintf(x);
}

std::string NumByPrintf(double x) {
  const char* sign = x < 0 ? "-" : " ";
  const double a = std::fabs(x);
  if (std::isnan(a)) return " NaN";
  if (std::isinf(a)) return std::string(sign) + "Inf";
  char buf[400];
  if (a == std::floor(a)) {
    std::snprintf(buf, sizeof buf, "%s%.0f", sign, a);
    return buf;
  }
  const int magnitude = static_cast<int>(std::floor(std::log10(a)));
  // Seven significant digits: 1234.5678 has magnitude 3, so 3 decimals give 1234.568.
  int decimals = 6 - magnitude;
  if (decimals < 0) decimals = 0;
  std::snprintf(buf, sizeof buf, "%.*f", decimals, a);
  std::string digits = buf;
  // Without a point the trailing zeros belong to the whole number and must stay.
  if (digits.find('.') != std::string::npos) {
    while (digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
  }
  if (digits == "0") return " 0";
  return sign + digits;
}

// Halves go upward, so -2.5 becomes -2.
float Round(float x) { return std::floor(x + 0.5f); }

}  // namespace dh
