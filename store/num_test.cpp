#include "store/num.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace dh {
namespace {

TEST(Num, NumericTextForm) {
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
      {1.5e10f, " 15000000512"},
      {-3.4e38f, "-339999995214436424907732413799364296704"},
      {1e18, " 1000000000000000000"},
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

// Whole values take a quicker way than printf; every value must come out as
// printf makes it.
TEST(Num, EveryValueAsPrintfMakesIt) {
  std::vector<double> values;
  for (double p = 1; p < 1e20; p *= 10) {
    for (const double d : {-1.0, -0.5, 0.0, 0.5, 1.0}) values.push_back(p + d);
    values.push_back(std::nextafter(p, 0.0));
  }
  for (const double x : {0x1p24, 0x1p24 + 1, 0x1p53, 0x1p53 + 2, 0x1p63, 0x1p64, 1e300, 0.1, 1e-9, 5e-324}) {
    values.push_back(x);
  }
  std::mt19937_64 rng(22);
  for (int i = 0; i < 20000; ++i) {
    // Any finite single: whole from 2^23 up, fractional below.
    const float f = std::bit_cast<float>(static_cast<std::uint32_t>(rng()));
    if (std::isfinite(f)) values.push_back(f);
    // Whole doubles of every length up to 2^53, and those over 2^8 apart.
    const double whole = static_cast<double>(rng() >> (11 + rng() % 53));
    values.push_back(whole);
    values.push_back(std::ldexp(whole, static_cast<int>(rng() % 20)));
    // Eighths and thousandths, as credits and ratios come.
    values.push_back(static_cast<double>(static_cast<std::int64_t>(rng() % 100000000)) / 8);
    values.push_back(static_cast<double>(static_cast<std::int64_t>(rng() % 100000000)) / 1000);
  }
  for (const double x : values) {
    ASSERT_EQ(Num(x), NumByPrintf(x)) << std::hexfloat << x;
    ASSERT_EQ(Num(-x), NumByPrintf(-x)) << std::hexfloat << -x;
  }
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
