#include "DH500T/maintenance/cabal.h"

#include <fcntl.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "DH2SUB/events.h"
#include "DH2SUB/utility.h"
#include "store/message_files.h"
#include "store/text_file.h"
#include "testing/universe_fixture.h"

namespace dh::testing {
namespace {

using ::testing::ElementsAre;

void SetFighters(DataFile& data, int s, int fighters, int owner) {
  data.UpdateSector(s, [&](SectorRecord& r) {
    r.set_fighters(fighters);
    r.set_fighter_owner(owner);
  });
}
// Group g in sector s with its fighters there.
void PlaceGroup(DataFile& data, int g, int s, int fighters) {
  data.UpdateSector(g, [&](SectorRecord& r) { r.set_cabal_location(s); });
  SetFighters(data, s, fighters, -1);
}
// The events of the universe's event file, in record order.
std::vector<EventMessage> EventsOf(Universe& u) {
  EventFile events(u.retry, u.clock);
  std::vector<EventMessage> out;
  for (int r = 2; r <= events.Read(1).recipient; ++r) out.push_back(events.Read(r));
  return out;
}
// The progress dots shown.
int DotsOf(const ScriptKit& kit) {
  return static_cast<int>(std::count_if(kit.pieces.begin(), kit.pieces.end(),
                                        [](const auto& p) { return p.text == "." && !p.ends_line; }));
}

// The test universe's ring of 90 sectors (A = next, B = previous), in which
// 83 and 85 exist; the maintenance flag is up, as during the daily run.
class CabalTest : public UniverseTest {
 protected:
  CabalTest() { game.MaintenanceRunning = true; }

  DataFile& data = *u.game.data;
  static constexpr int kBob = 3;

  void Fighters(int s, int fighters, int owner) { SetFighters(data, s, fighters, owner); }
  void Group(int g, int s, int fighters) { PlaceGroup(data, g, s, fighters); }
  void Goal(int g, int goal) {
    data.UpdateSector(g, [&](SectorRecord& r) { r.set_cabal_goal(goal); });
  }
  int Location(int g) { return data.ReadSector(g).cabal_location(); }
  std::vector<int> Locations() {
    std::vector<int> out;
    for (int g = 1; g <= 9; ++g) out.push_back(Location(g));
    return out;
  }
  SectorRecord Sector(int s) { return data.ReadSector(s); }
  int CabalForce() {
    int total = 0;
    for (int s = 1; s <= data.map().sectors(); ++s) {
      const SectorRecord r = data.ReadSector(s);
      if (r.cabal_owned()) total += r.fighters();
    }
    return total;
  }
  void Rolls(std::initializer_list<int> rolls) {
    for (int r : rolls) u.random.AddRoll(r);
  }
  void Rolls(int roll, int times) {
    for (int i = 0; i < times; ++i) u.random.AddRoll(roll);
  }
  std::vector<EventMessage> Events() { return EventsOf(u); }
  int Dots() { return DotsOf(u.kit); }
  void Bob(int sector, int fighters, float credits = 200) {
    u.AddPlayer(kBob, "Bob", sector);
    data.UpdatePlayer(kBob, [&](PlayerRecord& r) {
      r.set_fighters(fighters);
      r.set_credits(credits);
    });
  }
};

TEST_F(CabalTest, GoalIsAFavouriteSectorOnOneElseAnySector) {
  Rolls({1, 1, 1, 3, 1, 6, 2, 90, 3, 17});
  std::vector<int> goals;
  for (int i = 0; i < 5; ++i) goals.push_back(CabalGoal(game));
  EXPECT_THAT(goals, ElementsAre(80, 84, 86, 90, 17));
}

TEST_F(CabalTest, StepMovesMergesAndTakesWhatIsLeft) {
  CabalGroups c;
  c.location[3] = 40;
  c.size[3] = 100;
  Fighters(40, 250, -1);
  Fighters(41, 30, -1);
  CabalStep(game, c, 40, 41, 3);
  EXPECT_EQ(c.location[3], 41);
  EXPECT_EQ(Sector(40).fighters(), 150);
  EXPECT_EQ(Sector(41).fighters(), 130);

  // Fewer fighters than the group counts: it takes them all and leaves the sector bare.
  c.size[3] = 200;
  CabalStep(game, c, 41, 42, 3);
  EXPECT_EQ(c.size[3], 130);
  EXPECT_EQ(Sector(41).fighters(), 0);
  EXPECT_EQ(Sector(41).fighter_owner(), 0);
  EXPECT_EQ(Sector(42).fighters(), 130);
  EXPECT_EQ(Sector(42).fighter_owner(), -1);

  // Any negative owner is the Cabal.
  Fighters(42, 130, -5);
  CabalStep(game, c, 42, 43, 3);
  EXPECT_EQ(c.location[3], 43);

  // Nothing happens between equal or impossible sectors, but every call shows a dot.
  CabalStep(game, c, 43, 43, 3);
  CabalStep(game, c, 43, 91, 3);
  CabalStep(game, c, 0, 43, 3);
  EXPECT_EQ(c.location[3], 43);
  EXPECT_EQ(Dots(), 6);

  // A sector a player has taken: the group is gone.
  Fighters(43, 4, kBob);
  CabalStep(game, c, 43, 44, 3);
  EXPECT_EQ(c.location[3], 0);
  EXPECT_EQ(c.size[3], 0);
  EXPECT_EQ(Sector(44).fighters(), 0);
}

TEST_F(CabalTest, StepFightsAPlayersGarrison) {
  Bob(1, 20);
  struct Case {
    int garrison, size;
    std::vector<int> rolls;
    int location, group_size, fighters, owner;
    std::string log;
    int reported;  // his losses so far, merged into one event
  };
  const std::vector<Case> cases = {
      // Wiped out after three of his and one of ours.
      {3, 50, {1, 2, 1, 1}, 11, 49, 49, -1, "      Group 6 --> Bob: lost 3, dstrd 1", 3},
      // The group falls to its last fighter; the garrison keeps the rest.
      {100, 2, {2, 1, 2}, 0, 0, 99, kBob, "      Group 6 --> Bob: lost 1, dstrd 2", 4},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.log);
    CabalGroups c;
    c.location[6] = 10;
    c.size[6] = k.size;
    Fighters(10, k.size, -1);
    Fighters(11, k.garrison, kBob);
    for (int r : k.rolls) u.random.AddRoll(r);
    CabalStep(game, c, 10, 11, 6);
    EXPECT_EQ(u.random.left(), 0u);
    EXPECT_EQ(c.location[6], k.location);
    EXPECT_EQ(c.size[6], k.group_size);
    EXPECT_EQ(Sector(11).fighters(), k.fighters);
    EXPECT_EQ(Sector(11).fighter_owner(), k.owner);
    EXPECT_EQ(SysopLog().back(), k.log);
    EXPECT_THAT(Events(), ElementsAre(EventMessage{kBob, 1, -1, k.reported, 11}));
  }
}

// Group 6's strike on a ship: what each side loses, what is left of the
// group and of its sector, and what is logged and reported; and the strikes
// that find no victim and change nothing.
TEST_F(CabalTest, StrikeOutcomes) {
  struct Case {
    const char* what;
    int victim = kBob, force = 20;
    int bob_at = 30, bob_fighters = 5;
    int group_at = 30, group_size = 50;
    int here = 50, owner = kCabal;  // the fighters in the group's sector
    std::vector<int> rolls = {};
    // Afterwards: the group, its sector, Bob (his fighters when he lives),
    // and the log line and its event's losses (none: nothing reported).
    int location, size, here_after, owner_after;
    bool killed;
    int fighters_left;
    const char* log = nullptr;
    int lost = 0;
  };
  std::vector<int> five_then_twenty(5, 1);
  five_then_twenty.insert(five_then_twenty.end(), 20, 2);  // his five; with none left he fights on
  const std::vector<Case> cases = {
      {.what = "he loses exactly his fighters and dies",
       .rolls = five_then_twenty,
       .location = 30, .size = 30, .here_after = 30, .owner_after = kCabal, .killed = true, .fighters_left = 0,
       .log = "      Group 6 --> Bob: lost 5, dstrd 20 (Player dstrd)", .lost = 5},
      {.what = "the last roll would take one more than he has: he loses his five and dies",
       .rolls = {1, 1, 2, 1, 1, 1, 1},
       .location = 30, .size = 49, .here_after = 49, .owner_after = kCabal, .killed = true, .fighters_left = 0,
       .log = "      Group 6 --> Bob: lost 5, dstrd 1 (Player dstrd)", .lost = 5},
      {.what = "the group is spent; the base's garrison stays",
       .bob_at = 85, .bob_fighters = 20, .group_at = 85, .group_size = 3, .here = 1003, .rolls = {1, 2, 2, 2},
       .location = 0, .size = 0, .here_after = 1000, .owner_after = kCabal, .killed = false, .fighters_left = 19,
       .log = "      Group 6 --> Bob: lost 1, dstrd 3 (Cabal dstrd)", .lost = 1},
      {.what = "the group is spent and he dies",
       .bob_fighters = 2, .group_size = 3, .here = 3, .rolls = {1, 1, 2, 2, 2},
       .location = 0, .size = 0, .here_after = 0, .owner_after = 0, .killed = true, .fighters_left = 0,
       .log = "      Group 6 --> Bob: lost 2, dstrd 3 (Cabal dstrd) (Player dstrd)", .lost = 2},
      {.what = "no force", .force = 0,
       .location = 30, .size = 50, .here_after = 50, .owner_after = kCabal, .killed = false, .fighters_left = 5},
      {.what = "the settings record, not a player", .victim = 1,
       .location = 30, .size = 50, .here_after = 50, .owner_after = kCabal, .killed = false, .fighters_left = 5},
      {.what = "beyond the player records", .victim = 12,
       .location = 30, .size = 50, .here_after = 50, .owner_after = kCabal, .killed = false, .fighters_left = 5},
      {.what = "he is elsewhere", .group_at = 31,
       .location = 31, .size = 50, .here_after = 50, .owner_after = kCabal, .killed = false, .fighters_left = 5},
      {.what = "the sector is no longer the Cabal's", .owner = 4,
       .location = 30, .size = 50, .here_after = 50, .owner_after = 4, .killed = false, .fighters_left = 5},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    Universe fresh;
    Game& g = fresh.game;
    g.MaintenanceRunning = true;
    DataFile& d = g.Data();
    fresh.AddPlayer(kBob, "Bob", k.bob_at);
    d.UpdatePlayer(kBob, [&](PlayerRecord& r) { r.set_fighters(k.bob_fighters); });
    SetFighters(d, k.group_at, k.here, k.owner);
    for (const int roll : k.rolls) fresh.random.AddRoll(roll);
    CabalGroups c;
    c.location[6] = k.group_at;
    c.size[6] = k.group_size;
    CabalStrike(g, c, k.victim, k.force, 6, k.group_at);
    EXPECT_EQ(fresh.random.left(), 0u);
    EXPECT_EQ(DotsOf(fresh.kit), 1);
    EXPECT_EQ(c.location[6], k.location);
    EXPECT_EQ(c.size[6], k.size);
    EXPECT_EQ(d.ReadSector(k.group_at).fighters(), k.here_after);
    EXPECT_EQ(d.ReadSector(k.group_at).fighter_owner(), k.owner_after);
    const PlayerRecord bob = d.ReadPlayer(kBob);
    EXPECT_EQ(bob.killed_by(), k.killed ? kCabal : 0);
    EXPECT_EQ(bob.sector(), k.killed ? 0 : k.bob_at);
    EXPECT_EQ(d.ReadSector(k.bob_at).occupants() == 0, k.killed);
    if (!k.killed) {
      EXPECT_EQ(bob.fighters(), k.fighters_left);
    }
    if (k.log == nullptr) {
      EXPECT_TRUE(SysopLog().empty());
      EXPECT_TRUE(EventsOf(fresh).empty());
    } else {
      EXPECT_THAT(SysopLog(), ElementsAre(k.log));
      EXPECT_THAT(EventsOf(fresh), ElementsAre(EventMessage{kBob, 1, kCabal, k.lost, k.group_at}));
    }
  }
}

// Rolls that note, each time one is drawn, whether another open file
// description of DHDATA.DAT would find records a and b locked.
class LockProbingRandom : public ScriptedRandom {
 public:
  LockProbingRandom(int a, int b) : a_(a), b_(b) {}
  int Random(int n) override {
    draws_held.push_back(Held(a_) && Held(b_));
    return ScriptedRandom::Random(n);
  }
  std::vector<bool> draws_held;

 private:
  static bool Held(int n) {
    const int fd = ::open(kDataFileName, O_RDWR | O_CLOEXEC);
    struct flock fl {};
    fl.l_type = F_RDLCK;
    fl.l_whence = SEEK_SET;
    fl.l_start = static_cast<off_t>(n - 1) * kRecordSize;
    fl.l_len = kRecordSize;
    const bool held = fd >= 0 && ::fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type != F_UNLCK;
    if (fd >= 0) ::close(fd);
    return held;
  }
  int a_, b_;
};

TEST_F(CabalTest, StrikeFightsWhileTheShipAndTheSectorAreHeld) {
  Bob(30, 2);
  CabalGroups c;
  c.location[6] = 30;
  c.size[6] = 50;
  Fighters(30, 50, -1);
  LockProbingRandom rolls(data.map().Player(kBob), data.map().Sector(30));
  for (int i = 0; i < 3; ++i) rolls.AddRoll(1);
  Game strike(u.term, u.clock, rolls);
  OpenDataFile(strike);
  strike.MaintenanceRunning = true;
  CabalStrike(strike, c, kBob, 20, 6, 30);
  EXPECT_THAT(rolls.draws_held, ElementsAre(true, true, true));
  EXPECT_EQ(data.ReadPlayer(kBob).killed_by(), -1);
}

TEST_F(CabalTest, LowerGroupKeepsASharedSectorAtLoad) {
  Group(1, 85, 1000);
  Group(4, 85, 1000);
  MoveCabal(game);
  // Force 1000 + 200: group 4's place is forgotten, not counted twice.
  EXPECT_THAT(Locations(), ElementsAre(85, 83, 0, 0, 0, 0, 0, 0, 0));
  EXPECT_EQ(Sector(85).fighters(), 1000);
  EXPECT_EQ(Sector(83).fighters(), 200);
  EXPECT_EQ(u.random.left(), 0u);
}

TEST_F(CabalTest, RegenerationFillsTheForceUpToItsCap) {
  struct Case {
    int base, reservoir, total;
  };
  for (const Case& k : {Case{1000, 950, 2000}, Case{1000, 0, 1200}, Case{1000, 1500, 2500}}) {
    SCOPED_TRACE(k.reservoir);
    Universe fresh;
    Game& g = fresh.game;
    g.MaintenanceRunning = true;
    DataFile& d = g.Data();
    auto group = [&](int n, int s, int fighters) { PlaceGroup(d, n, s, fighters); };
    group(1, 85, k.base);
    if (k.reservoir > 0) group(2, 83, k.reservoir);
    // New groups head for 86 (3 to 5 by their stored goal, 6 to 8 by their draws).
    for (int n = 3; n <= 5; ++n) d.UpdateSector(n, [](SectorRecord& r) { r.set_cabal_goal(86); });
    if (k.total >= 1550) {
      for (int n = 0; n < 3; ++n) {
        fresh.random.AddRoll(1);
        fresh.random.AddRoll(6);
      }
    }
    MoveCabal(g);
    EXPECT_EQ(fresh.random.left(), 0u);
    int total = 0;
    for (int s = 1; s <= 90; ++s) {
      if (d.ReadSector(s).cabal_owned()) total += d.ReadSector(s).fighters();
    }
    EXPECT_EQ(total, k.total);
    EXPECT_EQ(d.ReadSector(85).fighters(), 1000);
  }
}

TEST_F(CabalTest, BaseHeldByAPlayerIsGivenBack) {
  Bob(40, 20);
  Group(1, 85, 0);
  Fighters(85, 300, kBob);
  MoveCabal(game);
  EXPECT_EQ(Sector(85).fighter_owner(), -1);
  EXPECT_EQ(Sector(85).fighters(), 1000);
  EXPECT_EQ(Sector(83).fighters(), 200);
  EXPECT_THAT(Locations(), ElementsAre(85, 83, 0, 0, 0, 0, 0, 0, 0));
}

TEST_F(CabalTest, ReservoirOfSevenHundredBearsTwoWanderingGroups) {
  Group(1, 85, 1000);
  Group(2, 83, 500);
  Goal(3, 86);
  Goal(4, 86);
  Goal(5, 86);
  MoveCabal(game);  // 1000 + 500 + 200: a reservoir of 700
  EXPECT_THAT(Locations(), ElementsAre(85, 83, 84, 84, 0, 0, 0, 0, 0));
  EXPECT_EQ(Sector(83).fighters(), 500);
  EXPECT_EQ(Sector(84).fighters(), 200);
  EXPECT_EQ(u.random.left(), 0u);
}

TEST_F(CabalTest, WanderingGroupDrawsAGoalAndTakesOneStep) {
  Group(1, 85, 1000);
  Group(2, 83, 300);
  Group(3, 40, 80);
  Rolls({2, 60});
  MoveCabal(game);
  EXPECT_EQ(Location(3), 41);
  EXPECT_EQ(data.ReadSector(3).cabal_goal(), 60);
  EXPECT_EQ(Sector(41).fighters(), 80);

  // Too big to keep its goal: home to 83, a step a day.
  Group(2, 83, 300);
  Group(3, 41, 150);
  MoveCabal(game);
  EXPECT_EQ(Location(3), 42);
  EXPECT_EQ(data.ReadSector(3).cabal_goal(), 83);
}

TEST_F(CabalTest, WanderingGroupNeverRestsInTheUnion) {
  Group(1, 85, 1000);
  Group(2, 83, 300);
  Group(3, 8, 80);
  Goal(3, 4);
  Rolls({2, 5, 3, 2, 2, 70});  // at 4 a new goal 5, at 5 goal 2, at 2 goal 70
  MoveCabal(game);
  // 8 -> 7 -> 6 -> 5 -> 4, -> 5, -> 4 -> 3 -> 2, then towards 70 until out of the Union: -> 1 -> 90.
  EXPECT_EQ(Location(3), 90);
  EXPECT_EQ(data.ReadSector(3).cabal_goal(), 70);
  EXPECT_EQ(u.random.left(), 0u);
}

TEST_F(CabalTest, WeakCabalSendsEveryMovingGroupToTheBase) {
  game.RankingQuiet = true;
  Group(1, 85, 1000);
  Group(3, 40, 80);
  Goal(3, 60);
  Group(6, 50, 30);
  Group(9, 20, 30);
  Rolls({2, 10});  // group 6's goal, overruled
  MoveCabal(game);  // 1000 + 200 in all: weak
  EXPECT_EQ(Location(3), 41);
  EXPECT_EQ(data.ReadSector(3).cabal_goal(), 85);
  EXPECT_EQ(Location(6), 85);
  EXPECT_EQ(Location(9), 85);
  EXPECT_EQ(Sector(85).fighters(), 1000 + 30 + 30);
  // Gather and split, one step of group 3, 35 of group 6 and 25 of group 9.
  EXPECT_EQ(Dots(), 2 + 1 + 35 + 25);
}

TEST_F(CabalTest, TopPlayerOfTwentyFiveThousandDrawsGroupNine) {
  struct Case {
    float credits;
    int location;
    bool struck;
  };
  // Value: 20 fighters x 100 + 20 holds x 500 + credits.
  for (const Case& k : {Case{13000, 30, true}, Case{12999, 83, false}}) {
    SCOPED_TRACE(k.credits);
    Universe fresh;
    Game& g = fresh.game;
    g.MaintenanceRunning = true;
    DataFile& d = g.Data();
    auto group = [&](int n, int s, int fighters) { PlaceGroup(d, n, s, fighters); };
    fresh.AddPlayer(kBob, "Bob", 30);
    d.UpdatePlayer(kBob, [&](PlayerRecord& r) { r.set_credits(k.credits); });
    group(1, 85, 1000);
    group(2, 83, 300);
    group(9, 80, 20);
    if (k.struck) {
      for (int r : {1, 1, 1}) fresh.random.AddRoll(r);
      for (int i = 0; i < 20; ++i) fresh.random.AddRoll(2);
    }
    MoveCabal(g);
    EXPECT_EQ(fresh.random.left(), 0u);
    EXPECT_EQ(d.ReadSector(9).cabal_location(), k.struck ? 0 : 83);
    EXPECT_EQ(d.ReadPlayer(kBob).fighters(), k.struck ? 17 : 20);
    const std::vector<std::string> log = SysopLog();  // the fresh universe's
    if (k.struck) {
      EXPECT_THAT(log, ElementsAre("      Group 9 --> Bob: lost 3, dstrd 20 (Cabal dstrd)"));
      EXPECT_EQ(d.ReadSector(30).fighters(), 0);
      EXPECT_EQ(d.ReadSector(30).fighter_owner(), 0);
    } else {
      EXPECT_TRUE(log.empty());
    }
  }
}

TEST_F(CabalTest, GroupNineLeavesTheUnionAfterStrikingThere) {
  Bob(3, 2, 20000);
  Group(1, 85, 1000);
  Group(2, 83, 300);
  Group(9, 10, 50);
  Rolls({1, 2, 1, 1});  // he loses his two and fights on; the roll for a third ends it
  MoveCabal(game);
  EXPECT_EQ(u.random.left(), 0u);
  EXPECT_EQ(data.ReadPlayer(kBob).killed_by(), -1);
  // Struck at 3, then off to 83 by the shortest way, 3 -> 2 -> 1 -> 90 ... -> 83.
  EXPECT_EQ(Location(9), 83);
  EXPECT_EQ(Sector(83).fighters(), 500 + 49);
  EXPECT_THAT(SysopLog(), ElementsAre("      Group 9 --> Bob: lost 2, dstrd 1 (Player dstrd)"));
}

TEST_F(CabalTest, AttackGroupsStrikeTheFirstShipOfEverySectorTheyReach) {
  Bob(82, 5);
  u.AddPlayer(4, "Carol", 84);
  Group(1, 85, 1000);
  Group(2, 83, 300);
  Group(6, 80, 50);
  Rolls({1, 6});  // goal 86, by 81 ... 85
  Rolls(1, 5);    // at 82 Bob loses his five
  Rolls(2, 20);   // and the group the force of 20
  Rolls(2, 20);   // at 84 Carol destroys 20 before losing any
  MoveCabal(game);
  EXPECT_EQ(u.random.left(), 0u);
  EXPECT_EQ(data.ReadPlayer(kBob).killed_by(), -1);
  EXPECT_EQ(data.ReadPlayer(4).fighters(), 20);
  EXPECT_THAT(SysopLog(), ElementsAre("      Group 6 --> Bob: lost 5, dstrd 20 (Player dstrd)",
                                      "      Group 6 --> Carol: lost 0, dstrd 20"));
  EXPECT_EQ(Location(6), 86);
  EXPECT_EQ(Sector(86).fighters(), 10);
  EXPECT_EQ(Sector(84).fighter_owner(), 0);
  EXPECT_EQ(Sector(83).fighters(), 500);
  EXPECT_EQ(Sector(85).fighters(), 1000);
  EXPECT_EQ(CabalForce(), 1350 + 200 - 40);
}

}  // namespace
}  // namespace dh::testing
