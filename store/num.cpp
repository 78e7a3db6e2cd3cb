/*
 * Builds the text form of a number and rounds singles; neither function keeps any state.
 */
#include "store/num.h"

#include <cmath>
#include <cstdio>

namespace dh {

std::string Num(double x) {
  // Negative zero is not below zero, so it gets the blank and prints as " 0".
  const char* sign = x < 0 ? "-" : " ";
  const double a = std::fabs(x);
  if (std::isnan(a)) return " NaN";
  if (std::isinf(a)) return std::string(sign) + "Inf";
  char buf[400];
  if (a == std::floor(a)) {
    std::snprintf(buf, sizeof buf, "%s%.0f", sign, a);
    return buf;
  }
  // The decimals are chosen to give 7 significant digits: 1234.5678 has magnitude 3 and gets 3
  // decimals (1234.568), while 0.5 has magnitude -1 and gets 7, whose trailing zeros are then cut.
  const int magnitude = static_cast<int>(std::floor(std::log10(a)));
  int decimals = 6 - magnitude;
  if (decimals < 0) decimals = 0;
  std::snprintf(buf, sizeof buf, "%.*f", decimals, a);
  std::string digits = buf;
  if (digits.find('.') != std::string::npos) {
    while (digits.back() == '0') digits.pop_back();
    if (digits.back() == '.') digits.pop_back();
  }
  if (digits == "0") return " 0";
  return sign + digits;
}

float Round(float x) { return std::floor(x + 0.5f); }

}  // namespace dh
