// Whole calls on a damaged occupant list: the walk that meets the damage
// rebuilds every list from the players' sectors, logs it once, and the call
// goes on. Each GameDir runs DHCHECK when it goes away, so every case also
// shows that the universe is sound again afterwards.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "store/text_file.h"
#include "tests/door_run.h"

namespace dh::e2e {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr int kToday = 64;  // 5 March 2026 in a universe begun in 2026
constexpr const char* kNextDay = "2026-03-06 09:00:00";

// Alice and Bob have called once and stay at Sol: sector 1 lists Bob's cell
// 3, then Alice's cell 2.
struct Case {
  const char* damage;
  std::function<void(GameDir&)> make;
  const char* logged;  // what the log line says of sector 1's list
  bool bob_at_sol;     // Bob's ship is still shown in sector 1
  const char* now = kFirstDay;
  bool bob_calls = false;  // Bob calls after Alice, and sees her at Sol
};

TEST(DamagedListsE2e, AWalkThatMeetsTheDamageRebuildsTheListsAndTheCallGoesOn) {
  const Case cases[] = {
      {"a cell that leads to itself", [](GameDir& d) { d.ChangePlayer(kAlice, [](PlayerRecord& r) { r.set_occupant_next(kAlice); }); },
       "goes from cell 2 to cell 2 again", true},
      {"a cell already visited", [](GameDir& d) { d.ChangePlayer(kAlice, [](PlayerRecord& r) { r.set_occupant_next(kBob); }); },
       "goes from cell 2 to cell 3 again", true},
      {"a free cell", [](GameDir& d) { d.ChangePlayer(kAlice, [](PlayerRecord& r) { r.set_occupant_player(0); }); },
       "holds cell 2, which is free", true},
      {"a cell past the players", [](GameDir& d) { d.ChangePlayer(kBob, [](PlayerRecord& r) { r.set_occupant_next(500); }); },
       "goes from cell 3 to cell 500, which is no player record", true},
      {"a negative head", [](GameDir& d) { d.ChangeSector(1, [](SectorRecord& r) { r.set_occupants(-1); }); },
       "starts at cell-1, which is no player record", true},
      {"a player in a negative sector",
       [](GameDir& d) { d.ChangePlayer(kBob, [](PlayerRecord& r) { r.set_sector(-3); }); },
       "holds cell 3 for player 3, whose ship is not in this sector", false, kFirstDay, true},
      // The maintenance deletes Bob, absent for 30 days, through the loop.
      {"a loop met by a deletion",
       [](GameDir& d) {
         d.ChangePlayer(kBob, [](PlayerRecord& r) {
           r.set_occupant_next(kBob);
           r.set_last_day_on(kToday - 30);
         });
       },
       "goes from cell 3 to cell 3 again", false, kNextDay},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.damage);
    GameDir dir;
    for (const char* caller : {"Alice Smith", "Bob Jones"}) {
      Call call;
      call.keys = std::string(kNewPlayer) + "QY";
      call.caller = caller;
      ASSERT_EQ(dir.Play(call).status, 0);
    }
    c.make(dir);

    Call alice;
    alice.keys = std::string(kKnownPlayer) + "M2\nM1\nQY";
    alice.now = c.now;
    const Outcome run = dir.Play(alice);

    EXPECT_EQ(run.status, 0) << run.out << run.err;
    const auto lines = run.Lines();
    EXPECT_TRUE(InOrder(lines, {"Sector: 1", "Sector: 2", "Other Ships: None", "Sector: 1", "Ranking top 10 players..."}))
        << run.out;
    const int bob_shown = static_cast<int>(std::count(lines.begin(), lines.end(), "   Bob Jones with [ 20 ] fighters"));
    EXPECT_EQ(bob_shown, c.bob_at_sol ? 2 : 0) << run.out;
    const std::string log = dir.File(kSysopLogName);
    const std::string line = std::string(" The occupant list of sector 1 ") + c.logged +
                             ": every occupant list rebuilt from the players' sectors\r\n";
    EXPECT_THAT(log, HasSubstr(line));
    EXPECT_EQ(log.find(line), log.rfind(line)) << "logged more than once";
    EXPECT_THAT(log, Not(HasSubstr("Pgm failure")));

    if (!c.bob_calls) continue;
    Call bob;
    bob.keys = std::string(kKnownPlayer) + "QY";
    bob.caller = "Bob Jones";
    const Outcome next = dir.Play(bob);
    EXPECT_EQ(next.status, 0) << next.out << next.err;
    EXPECT_TRUE(InOrder(next.Lines(), {"Sector: 1", "Other Ships:", "   Alice Smith with [ 20 ] fighters"})) << next.out;
    EXPECT_EQ(dir.Player(kBob).sector(), 1);
  }
}

}  // namespace
}  // namespace dh::e2e
