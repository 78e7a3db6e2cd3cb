#pragma once
// The game's chance: Random(n) is a whole number from 1 to n, the integer
// part of r * n plus 1 for the next r of a generator in [0, 1).
// DRIFTHAUL_SEED=N makes a run repeatable.
#include <deque>
#include <memory>
#include <random>
#include <stdexcept>
#include <string>

namespace dh {

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  // The next value r, 0 <= r < 1.
  virtual double Next() = 0;
  virtual int Random(int n);
};

class SeededRandom : public RandomSource {
 public:
  explicit SeededRandom(unsigned long long seed) : engine_(seed) {}
  double Next() override;

 private:
  std::mt19937_64 engine_;
};

// A scripted roll that cannot be used: none left, or outside 1 ... n.
struct ScriptedRollError : std::logic_error {
  using std::logic_error::logic_error;
};

// For tests: a list of rolls (whole numbers, the result of Random), used in
// order. Running out, a roll outside 1 ... n, or drawing a raw value (Next)
// throws ScriptedRollError.
class ScriptedRandom : public RandomSource {
 public:
  ScriptedRandom() = default;
  explicit ScriptedRandom(std::initializer_list<int> rolls);
  void AddRoll(int roll) { rolls_.push_back(roll); }
  double Next() override;
  int Random(int n) override;
  std::size_t left() const { return rolls_.size(); }

 private:
  std::deque<int> rolls_;
};

// The dice of a run: the draws listed in DRIFTHAUL_ROLLS ("3,1,2", each a
// whole number from 1) when set, else SeededRandom from DRIFTHAUL_SEED when
// set, else seeded from the system. A bad value of either throws
// std::invalid_argument.
std::unique_ptr<RandomSource> MakeRandomFromEnvironment();

}  // namespace dh
