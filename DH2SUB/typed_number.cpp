/*
 * Reads a number in one forward pass, with a single index that moves past blanks, sign, whole
 * digits and decimals in turn.
 */
#include "DH2SUB/typed_number.h"

namespace dh {

double DecimalValue(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  double sign = 1;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
    if (text[i] == '-') sign = -1;
    ++i;
  }
  double value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) value = value * 10 + (text[i] - '0');
  if (i < text.size() && text[i] == '.') {
    double scale = 0.1;
    // For "2.7" the 7 is added to the 2 as 7 * 0.1.
    for (++i; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, scale /= 10) value += (text[i] - '0') * scale;
  }
  return sign * value;
}

}  // namespace dh
