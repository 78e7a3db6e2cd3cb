// Sixty days of maintenance on the real 500-sector universe.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DH2SUB/events.h"
#include "DH2SUB/utility.h"
#include "DH500T/maintenance/cabal.h"
#include "DH500T/maintenance/maintenance.h"
#include "store/random.h"
#include "store/text_file.h"
#include "testing/universe.h"

namespace dh::testing {
namespace {

UniverseShape Tables500() {
  UniverseShape shape;
  shape.warps = Warps500();
  shape.max_players = 20;
  return shape;
}

// Every ship in space stands in exactly one list, that of its own sector;
// every cell in use belongs to some list.
void ExpectOccupantListsConsistent(DataFile& data, int day) {
  const int P = data.map().last_player_record;
  std::vector<int> listed(P + 1, 0);
  std::vector<bool> cell_in_list(P + 1, false);
  for (int s = 1; s <= data.map().sectors(); ++s) {
    for (int c = data.ReadSector(s).occupants(); c != 0; c = data.ReadPlayer(c).occupant_next()) {
      ASSERT_TRUE(c >= 2 && c <= P) << "day " << day << " sector " << s;
      ASSERT_FALSE(cell_in_list[c]) << "day " << day << ": cell " << c << " listed twice";
      cell_in_list[c] = true;
      const int p = data.ReadPlayer(c).occupant_player();
      ASSERT_TRUE(p >= 2 && p <= P) << "day " << day << " cell " << c;
      EXPECT_EQ(data.ReadPlayer(p).sector(), s) << "day " << day << " player " << p;
      ++listed[p];
    }
  }
  for (int p = 2; p <= P; ++p) {
    const PlayerRecord r = data.ReadPlayer(p);
    EXPECT_EQ(listed[p], !r.empty() && r.sector() != 0 ? 1 : 0) << "day " << day << " player " << p;
    EXPECT_EQ(r.occupant_player() != 0, cell_in_list[p]) << "day " << day << " cell " << p;
  }
}

TEST(CabalSimulation, SixtyDaysKeepTheCabalWithinItsRules) {
  Universe u(Tables500());
  SeededRandom chance(20261222);
  Game game(u.term, u.clock, chance);
  {
    DataFile& data = u.game.Data();
    // The universe as initialised: the base garrison of 3000 is group 1.
    data.UpdateSector(kCabalBase, [](SectorRecord& r) {
      r.set_fighters(3000);
      r.set_fighter_owner(-1);
    });
    data.UpdateSector(1, [](SectorRecord& r) { r.set_cabal_location(kCabalBase); });
    // A rich player at Sol (group 9's target, in the Union), ships near the
    // reservoir and across the map, a garrison next to the reservoir, and one
    // player who stops playing and is deleted.
    const std::vector<std::pair<std::string, int>> players = {
        {"Rich", 1}, {"Near", 84}, {"Far", 400}, {"Middle", 250}, {"Idle", 82}, {"Guard", 120}};
    for (std::size_t i = 0; i < players.size(); ++i) u.AddPlayer(2 + static_cast<int>(i), players[i].first, players[i].second);
    data.UpdatePlayer(2, [](PlayerRecord& r) { r.set_credits(30000); });
    data.UpdateSector(84, [](SectorRecord& r) {
      r.set_fighters(300);
      r.set_fighter_owner(7);
    });
  }
  OpenDataFile(game);
  const int idle = 6;

  int previous_force = 3000;
  for (int day = 1; day <= 60; ++day) {
    u.clock.Advance(24 * 60 * 60);
    const int today = DayNumber(game);
    for (int p = 2; p <= 7; ++p) {
      if (p == idle || game.Data().ReadPlayer(p).empty()) continue;
      game.Data().UpdatePlayer(p, [&](PlayerRecord& r) { r.set_last_day_on(today); });
    }
    ASSERT_TRUE(MaintenanceDue(game));
    DailyMaintenance(game);
    OpenDataFile(game);
    DataFile& data = game.Data();
    ASSERT_EQ(data.settings().last_maintenance_day(), today);

    int force = 0;
    for (int s = 1; s <= 500; ++s) {
      const SectorRecord r = data.ReadSector(s);
      if (r.cabal_owned()) force += r.fighters();
    }
    EXPECT_LE(force, std::max(2000, previous_force)) << "day " << day;
    previous_force = force;
    for (int g = 1; g <= 9; ++g) {
      const int at = data.ReadSector(g).cabal_location();
      if (at == 0) continue;
      EXPECT_TRUE(data.ReadSector(at).cabal_owned()) << "day " << day << " group " << g << " in " << at;
      EXPECT_FALSE(at >= 1 && at <= 7) << "day " << day << " group " << g << " rests in the Union at " << at;
    }
    EXPECT_EQ(data.ReadSector(1).cabal_location(), kCabalBase);
    ExpectOccupantListsConsistent(data, day);
  }

  // The run did meet players and their fighters, and never lost its way.
  const std::vector<std::string> log = ReadTextLines(kSysopLogName);
  const auto has = [&](const std::string& text) {
    return std::any_of(log.begin(), log.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
  };
  EXPECT_TRUE(has("  - Idle deleted from game"));
  EXPECT_TRUE(has(" --> Guard: lost"));
  EXPECT_TRUE(has(" --> Rich: lost"));
  EXPECT_FALSE(has("*** Error"));
  EXPECT_LT(previous_force, 3000);
}

}  // namespace
}  // namespace dh::testing
