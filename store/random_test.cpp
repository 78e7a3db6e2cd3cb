/*
 * Checks the range and the arithmetic of Random, the errors of a scripted list, and the choice of
 * a source from the environment. The environment tests set variables of the whole process and
 * unset them at their end, since a value left behind would steer a later
 * MakeRandomFromEnvironment.
 */
#include "store/random.h"

#include <cstdlib>
#include <deque>
#include <set>
#include <stdexcept>

#include <gtest/gtest.h>

namespace dh {
namespace {

TEST(Random, WholeNumbersFromOneToN) {
  SeededRandom random(42);
  std::set<int> sixes;
  // With 600 rolls a missing face is wildly unlikely, and the fixed seed repeats the same rolls on
  // each run.
  for (int i = 0; i < 600; ++i) {
    EXPECT_EQ(random.Random(1), 1);
    const int r = random.Random(6);
    ASSERT_GE(r, 1);
    ASSERT_LE(r, 6);
    sixes.insert(r);
  }
  EXPECT_EQ(sixes.size(), 6u);
}

TEST(Random, IsTheIntegerPartOfRTimesNPlusOne) {
  struct Values : RandomSource {
    // Times 6 these give 0, 0.96, 1.0002, 3 and 5.9999994; dropping the fraction and adding 1
    // gives 1, 1, 2, 4 and 6.
    std::deque<double> r{0.0, 0.16, 0.1667, 0.5, 0.9999999};
    double Next() override {
      const double next = r.front();
      r.pop_front();
      return next;
    }
  } random;
  std::vector<int> got;
  for (int i = 0; i < 5; ++i) got.push_back(random.Random(6));
  EXPECT_EQ(got, (std::vector<int>{1, 1, 2, 4, 6}));
}

TEST(Random, ScriptedRollsAndTheirMisuse) {
  ScriptedRandom random{3, 1};
  EXPECT_EQ(random.Random(6), 3);
  EXPECT_THROW(random.Next(), ScriptedRollError);  // a roll where a value is drawn
  EXPECT_EQ(random.Random(1), 1);
  EXPECT_THROW(random.Random(6), ScriptedRollError);  // none left
  random.AddRoll(7);
  EXPECT_THROW(random.Random(6), ScriptedRollError);  // above n
}

TEST(Random, SeedFromTheEnvironment) {
  ::setenv("DRIFTHAUL_SEED", "123", 1);
  auto a = MakeRandomFromEnvironment();
  auto b = MakeRandomFromEnvironment();
  for (int i = 0; i < 20; ++i) EXPECT_EQ(a->Random(1000), b->Random(1000));
  // The last text is a plain number, but too large for 64 bits.
  for (const char* bad : {"12x", "-5", " 7", "99999999999999999999999"}) {
    ::setenv("DRIFTHAUL_SEED", bad, 1);
    EXPECT_THROW(MakeRandomFromEnvironment(), std::invalid_argument) << bad;
  }
  ::unsetenv("DRIFTHAUL_SEED");
  EXPECT_NE(MakeRandomFromEnvironment(), nullptr);
}

TEST(Random, RollsFromTheEnvironment) {
  ::setenv("DRIFTHAUL_SEED", "123", 1);
  ::setenv("DRIFTHAUL_ROLLS", "3,1,12", 1);  // the rolls win over the seed
  auto rolls = MakeRandomFromEnvironment();
  EXPECT_EQ(rolls->Random(6), 3);
  EXPECT_EQ(rolls->Random(2), 1);
  EXPECT_THROW(rolls->Random(10), ScriptedRollError);  // 12 is outside 1..10
  // Zero fails as a roll below 1, and the last item fails for having ten digits.
  for (const char* bad : {"3,,1", "3,", ",3", "0", "-2", "2.5", "1 2", "x", "9999999999"}) {
    ::setenv("DRIFTHAUL_ROLLS", bad, 1);
    EXPECT_THROW(MakeRandomFromEnvironment(), std::invalid_argument) << bad;
  }
  ::unsetenv("DRIFTHAUL_ROLLS");
  ::unsetenv("DRIFTHAUL_SEED");
}

}  // namespace
}  // namespace dh
