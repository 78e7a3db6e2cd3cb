#pragma once
// The numeric text form: a minus sign or one blank, then the digits. Whole
// values have no decimal point; fractional values show up to 7 significant
// digits without trailing zeros.
#include <string>

namespace dh {

std::string Num(double x);
// The same text made by printf for every value: what Num's quicker way for
// whole values is held to.
std::string NumByPrintf(double x);
// Rounding as the game does it: floor(x + 0.5) in single precision.
float Round(float x);

}  // namespace dh
