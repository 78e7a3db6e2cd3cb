/*
 * Supplies the dice, either computed from a generator's values or handed out from a prepared list.
 * The base Random scales one Next value to 1 to n; the scripted source replaces Random to take
 * rolls from the front of its queue and refuses Next. MakeRandomFromEnvironment chooses between
 * them, looking at the list of rolls before the seed.
 */
#include "store/random.h"

#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace dh {

// The cast drops the fraction: for n = 6, r = 0.1667 gives 1.0002, then 1, then a roll of 2.
int RandomSource::Random(int n) { return static_cast<int>(Next() * n) + 1; }

// Should rounding make generate_canonical return 1.0, the factor brings it just below 1, so
// Random(n) cannot give n + 1.
double SeededRandom::Next() { return std::generate_canonical<double, 53>(engine_) * (1.0 - 1e-16); }

ScriptedRandom::ScriptedRandom(std::initializer_list<int> rolls) : rolls_(rolls) {}

double ScriptedRandom::Next() { throw ScriptedRollError("scripted random: a roll where a value is drawn"); }

int ScriptedRandom::Random(int n) {
  if (rolls_.empty()) throw ScriptedRollError("scripted random: no roll left for Random(" + std::to_string(n) + ")");
  const int roll = rolls_.front();
  // The check comes before the pop, so a refused roll stays at the front of the list.
  if (roll < 1 || roll > n) {
    throw ScriptedRollError("scripted random: roll " + std::to_string(roll) + " outside 1.." + std::to_string(n));
  }
  rolls_.pop_front();
  return roll;
}

namespace {

// "3,1,2": whole numbers from 1, separated by commas.
std::unique_ptr<RandomSource> RollsFrom(const std::string& list) {
  auto rolls = std::make_unique<ScriptedRandom>();
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = list.find(',', start);
    const std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    // Nine digits at most keep std::stoi within an int. An empty item, as in "3,,1" or after a
    // last comma, is refused.
    const bool digits = !item.empty() && item.size() <= 9 && item.find_first_not_of("0123456789") == std::string::npos;
    if (!digits || std::stoi(item) < 1) throw std::invalid_argument("DRIFTHAUL_ROLLS is not a list of rolls: " + list);
    rolls->AddRoll(std::stoi(item));
    if (comma == std::string::npos) return rolls;
    start = comma + 1;
  }
}

}  // namespace

std::unique_ptr<RandomSource> MakeRandomFromEnvironment() {
  const char* list = std::getenv("DRIFTHAUL_ROLLS");
  if (list != nullptr && *list != '\0') return RollsFrom(list);
  const char* seed = std::getenv("DRIFTHAUL_SEED");
  if (seed == nullptr || *seed == '\0') return std::make_unique<SeededRandom>(std::random_device{}());
  char* end = nullptr;
  // strtoull sets errno on overflow but does not clear it on success, so an older ERANGE would
  // look like a bad seed.
  errno = 0;
  const unsigned long long value = std::strtoull(seed, &end, 10);
  // strtoull itself accepts leading blanks and a sign, hence the test of the first character.
  if (*seed < '0' || *seed > '9' || *end != '\0' || errno == ERANGE) throw std::invalid_argument(std::string("DRIFTHAUL_SEED is not a number: ") + seed);
  return std::make_unique<SeededRandom>(value);
}

}  // namespace dh
