#pragma once
// The game's chance: Random(n) is a whole number from 1 to n, the integer
// part of r * n plus 1 for the next r of a generator in [0, 1).
// DRIFTHAUL_SEED=N makes a run repeatable.
#include <deque>
#include <memory>
#include <random>
#include <variant>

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

// For tests: a list of rolls (whole numbers, the result of Random) and raw
// values r, used in order. Running out, or a roll above n, is a test error.
class ScriptedRandom : public RandomSource {
 public:
  struct Value {
    double r;
  };
  using Item = std::variant<int, Value>;
  ScriptedRandom() = default;
  explicit ScriptedRandom(std::initializer_list<int> rolls);
  void AddRoll(int roll) { items_.push_back(roll); }
  void AddValue(double r) { items_.push_back(Value{r}); }
  double Next() override;
  int Random(int n) override;
  std::size_t left() const { return items_.size(); }

 private:
  std::deque<Item> items_;
};

// SeededRandom from DRIFTHAUL_SEED when set (a bad value throws
// std::invalid_argument), else seeded from the system.
std::unique_ptr<RandomSource> MakeRandomFromEnvironment();

}  // namespace dh
