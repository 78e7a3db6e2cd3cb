/*
 * Checks the text form and the rounding against tables of inputs and expected results, with the
 * value printed on a mismatch.
 */
#include "store/num.h"

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

namespace dh {
namespace {

TEST(Num, NumericTextForm) {
  // The value 99.999999 has magnitude 1 and so 5 decimals; it rounds up to 100.00000 and ends as "
  // 100" once the zeros and the point are cut.
  const struct {
    double x;
    const char* text;
  } cases[] = {
      {0, " 0"},
      {-0.0, " 0"},
      {7, " 7"},
      {12345, " 12345"},
      {-3, "-3"},
      {32767, " 32767"},
      {-32768, "-32768"},
      {2.5e9, " 2500000000"},
      {0.5, " 0.5"},
      {-1.25, "-1.25"},
      {0.1f, " 0.1"},
      {1234.5678f, " 1234.568"},
      {99.99999f, " 99.99999"},
      {99.999999, " 100"},
      {0.000012345678, " 0.00001234568"},
      {1e-9, " 0.000000001"},
      {std::numeric_limits<double>::quiet_NaN(), " NaN"},
      {-std::numeric_limits<double>::infinity(), "-Inf"},
  };
  for (const auto& c : cases) EXPECT_EQ(Num(c.x), c.text) << c.x;
}

TEST(Num, RoundIsFloorOfXPlusHalf) {
  // Halves go up, also below zero: -2.5 + 0.5 is -2, whose floor is -2, while -2.51 + 0.5 is -2.01
  // and gives -3.
  const struct {
    float x, rounded;
  } cases[] = {{2.5f, 3}, {2.49f, 2}, {-2.5f, -2}, {-2.51f, -3}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(Round(c.x), c.rounded) << c.x;
}

}  // namespace
}  // namespace dh
