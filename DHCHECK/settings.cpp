// The settings record's values that play takes as they stand (its
// boundaries are checked when DHDATA.DAT is opened).
#include "DHCHECK/checker.h"

namespace dh::checker {

void CheckSettings(Universe& u, Findings& found) {
  const int turns = u.data->settings().turns_per_day();
  if (turns < 0) {
    found.Left(std::string(kDataFileName) + ": the settings record gives " + N(turns) +
               " turns per day: no player is given his turns for the day, and a new ship starts with " + N(turns) +
               " turns (set the turns per day in the editor)");
  }
}

}  // namespace dh::checker
