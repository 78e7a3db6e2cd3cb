/*
 * Checks the conversion between floats and four-byte MBF values in both directions. Fixed byte
 * patterns pin the layout, random values with fixed seeds cover the round trips, and a table
 * covers what does not fit the format.
 */
#include "store/mbf.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>

namespace dh {
namespace {

struct Bytes {
  std::uint8_t b[4];
};

Bytes ToMbf(float x) {
  Bytes out{};
  FloatToMbf(x, out.b);
  return out;
}

testing::AssertionResult BytesAre(float x, std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3) {
  const Bytes m = ToMbf(x);
  if (m.b[0] == b0 && m.b[1] == b1 && m.b[2] == b2 && m.b[3] == b3) return testing::AssertionSuccess();
  char text[64];
  std::snprintf(text, sizeof text, "%02X %02X %02X %02X", m.b[0], m.b[1], m.b[2], m.b[3]);
  return testing::AssertionFailure() << x << " is stored as " << text;
}

// All 23 mantissa bits set under the highest exponent byte, 126 + 129 = 255.
const float kLargest = std::ldexp(2.0f - std::ldexp(1.0f, -23), 126);
// Exponent byte 1 with an empty mantissa. As a float this is already subnormal.
const float kSmallest = std::ldexp(1.0f, -128);

TEST(Mbf, KnownValues) {
  EXPECT_TRUE(BytesAre(1.0f, 0x00, 0x00, 0x00, 0x81));
  // 75000 is 1.1444... * 2^16, so the exponent byte is 16 + 129 = 145, or 0x91. The mantissa
  // without its leading 1 is 0x127C00, stored low byte first.
  EXPECT_TRUE(BytesAre(75000.0f, 0x00, 0x7C, 0x12, 0x91));
  EXPECT_TRUE(BytesAre(-1.0f, 0x00, 0x00, 0x80, 0x81));
  EXPECT_TRUE(BytesAre(0.5f, 0x00, 0x00, 0x00, 0x80));
  EXPECT_TRUE(BytesAre(0.0f, 0, 0, 0, 0));
  // Negative zero loses its sign.
  EXPECT_TRUE(BytesAre(-0.0f, 0, 0, 0, 0));
  const std::uint8_t one[4] = {0x00, 0x00, 0x00, 0x81};
  const std::uint8_t big[4] = {0x00, 0x7C, 0x12, 0x91};
  EXPECT_EQ(MbfToFloat(one), 1.0f);
  EXPECT_EQ(MbfToFloat(big), 75000.0f);
}

TEST(Mbf, ExponentZeroReadsAsZeroWhateverElse) {
  std::mt19937 gen(7);
  for (int i = 0; i < 1000; ++i) {
    std::uint8_t b[4] = {static_cast<std::uint8_t>(gen()), static_cast<std::uint8_t>(gen()),
                         static_cast<std::uint8_t>(gen()), 0};
    ASSERT_EQ(MbfToFloat(b), 0.0f);
  }
}

// Every float the format can hold (0, or a magnitude from 2^-128 below 2^127)
// comes back bit for bit.
TEST(Mbf, EveryHoldableFloatRoundTrips) {
  std::mt19937 gen(1989);
  int checked = 0;
  for (int i = 0; i < 500000; ++i) {
    const float x = std::bit_cast<float>(static_cast<std::uint32_t>(gen()));
    if (!std::isfinite(x) || x == 0.0f) continue;
    const float a = std::fabs(x);
    if (a < kSmallest || a > kLargest) continue;
    const Bytes m = ToMbf(x);
    const float back = MbfToFloat(m.b);
    // Compared as bits, so a wrong sign or last mantissa bit fails.
    ASSERT_EQ(std::bit_cast<std::uint32_t>(back), std::bit_cast<std::uint32_t>(x)) << x;
    ++checked;
  }
  // Makes sure the filters above did not skip most of the samples.
  EXPECT_GT(checked, 250000);
}

TEST(Mbf, BytesOfEveryExponentRoundTrip) {
  std::mt19937 gen(3);
  // Below 2^-126 (exponents 1-3) a float keeps fewer than 24 bits.
  for (int e = 4; e <= 255; ++e) {
    std::uint8_t b[4] = {static_cast<std::uint8_t>(gen()), static_cast<std::uint8_t>(gen()),
                         static_cast<std::uint8_t>(gen()), static_cast<std::uint8_t>(e)};
    const float x = MbfToFloat(b);
    const Bytes again = ToMbf(x);
    EXPECT_EQ(std::memcmp(again.b, b, 4), 0) << "exponent " << e;
  }
}

TEST(Mbf, OutOfRangeBecomesTheNearestHoldableValue) {
  struct Case {
    float in;
    float out;
  } cases[] = {
      {std::ldexp(1.0f, 127), kLargest},
      {std::numeric_limits<float>::max(), kLargest},
      {-std::numeric_limits<float>::max(), -kLargest},
      {std::numeric_limits<float>::infinity(), kLargest},
      {-std::numeric_limits<float>::infinity(), -kLargest},
      {std::ldexp(1.5f, -129), kSmallest},   // nearer 2^-128 than 0
      {-std::ldexp(1.5f, -129), -kSmallest},
      {std::ldexp(1.0f, -129), kSmallest},   // half way
      {std::ldexp(1.5f, -130), 0.0f},        // nearer 0
      {std::numeric_limits<float>::denorm_min(), 0.0f},
  };
  // 1.5 * 2^-129 is not below the 2^-129 limit and is raised to 2^-128, as is the half-way value
  // itself; 1.5 * 2^-130 is below it and becomes 0.
  for (const auto& c : cases) {
    const Bytes m = ToMbf(c.in);
    EXPECT_EQ(MbfToFloat(m.b), c.out) << c.in;
  }
  // Byte 2 is 0x7F rather than 0xFF because its top bit is the sign.
  EXPECT_TRUE(BytesAre(std::numeric_limits<float>::infinity(), 0xFF, 0xFF, 0x7F, 0xFF));
}

TEST(Mbf, NanIsStoredAsZero) {
  // NaN equals nothing, not even itself, so the stored bytes are checked; its sign is dropped too.
  EXPECT_TRUE(BytesAre(std::numeric_limits<float>::quiet_NaN(), 0, 0, 0, 0));
  EXPECT_TRUE(BytesAre(-std::numeric_limits<float>::quiet_NaN(), 0, 0, 0, 0));
}

}  // namespace
}  // namespace dh
