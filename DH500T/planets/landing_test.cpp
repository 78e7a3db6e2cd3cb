#include <algorithm>

#include "DH500T/planets/planets_fixture.h"
#include "store/message_files.h"
#include "testing/act_at_draw.h"

namespace dh::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsSupersetOf;
using ::testing::Not;

class LandingTest : public PlanetsTest {
 protected:
  void Rich() {
    SetPlayer(kAlice, [](PlayerRecord& r) { r.set_credits(12000); });
  }
  // Every planet record in use, none of them in Alice's sector.
  void FillThePool() {
    for (int k = 1; k <= game.Map().planets(); ++k) MakePlanet(k, 40 + k);
  }
};

TEST_F(LandingTest, TheUnionHoldsNoPlanetsWhetherOrNotOneIsThere) {
  for (const bool planet_there : {false, true}) {
    u.kit.pieces.clear();
    if (planet_there) MakePlanet(1, 5);
    PutShip(game, kAlice, 5);
    PlayAs(kAlice);
    EXPECT_EQ(Land({}), EntryPoint::CommandLoop);
    EXPECT_THAT(Lines(),
                ElementsAre("", "<Land/Create Planet>", "", "", "You can't create planets in the Union (sectors 1-7)"));
    ExpectLooks({{"<Land/Create Planet>", kBrown}, {"You can't create", kMagenta}});
  }
}

TEST_F(LandingTest, AnyAnswerButNoBuysANamedPlanet) {
  const struct {
    const char* answer;
    bool buys;
  } cases[] = {{"", false}, {"n", false}, {"No thanks", false}, {"y", true}, {"?", true}, {"maybe", true}};
  for (const auto& c : cases) {
    u.kit.pieces.clear();
    data.UpdateSector(kHere, [](SectorRecord& r) { r.set_planet(0); });
    SetPlanet(1, [](PlanetRecord& r) { r.set_name_length(0); });
    Rich();
    u.kit.Type(c.answer);
    if (c.buys) u.kit.Type("terra nova");
    EXPECT_EQ(LandOrCreatePlanet(game), EntryPoint::Arrive) << c.answer;
    EXPECT_EQ(data.ReadSector(kHere).planet(), c.buys ? 1 : 0) << c.answer;
    EXPECT_EQ(Player(kAlice).credits(), c.buys ? 2000 : 12000) << c.answer;
    EXPECT_EQ(u.kit.unread(), 0u) << c.answer;
  }
  EXPECT_THAT(Lines(),
              ElementsAre("", "<Land/Create Planet>", "", "Landing...", "There isn't a planet in this sector.", "",
                          "Planets cost [10000] credits.", "", "You have [ 12000 ] credits.", "",
                          "Do you wish to <buy> a planet(y/n) [N]? maybe", "",
                          "What do you want to <name> this planet? (40 chars. max)? terra nova", "", "Planet created"));
  ExpectLooks({
      {"Landing...", kWhite}, {"There isn't a planet", kMagenta}, {"Planets cost", kGreen}, {"Do you wish", kGreen},
      {"What do you want", kBlue}, {"Planet created", kWhite},
  });

  // A new planet: one of each good and one a day, no troops, no owner,
  // stamped now.
  const PlanetRecord p = Planet(1);
  EXPECT_EQ(p.name(), "Terra Nova");
  for (const Commodity c : kPlanetGoods) {
    EXPECT_EQ(p.productivity(c), 1);
    EXPECT_EQ(p.amount(c), 1);
    EXPECT_EQ(p.amount_fraction(c), 0);
  }
  EXPECT_EQ(p.troops(), 0);
  EXPECT_EQ(p.owner(), 0);
  EXPECT_EQ(p.last_update_day(), game.Today);
  EXPECT_EQ(p.last_update_minute(), 10 * 60);
  EXPECT_EQ(Count("  -  Alice made a planet: Terra Nova"), 0);
  EXPECT_THAT(SysopLog(), Contains("  -  Alice made a planet: Terra Nova"));
}

TEST_F(LandingTest, TheNameIsWhatCanBeShownOfItCapitalisedAndAtMostFortyCharacters) {
  Rich();
  const std::string long_name(41, 'x');
  EXPECT_EQ(Land({"y", long_name, "", "y", "\x1b[31mred\x07 \x1b[5mgIANT"}), EntryPoint::Arrive);
  EXPECT_THAT(Lines(), Contains("You are limited to 40 characters. That is 41 characters."));
  // The empty name asked the buy question again.
  EXPECT_EQ(Count("You have [ 12000 ] credits."), 2);
  EXPECT_EQ(Planet(1).name(), "Red Giant");

  // Forty characters fit.
  data.UpdateSector(kHere, [](SectorRecord& r) { r.set_planet(0); });
  Rich();
  EXPECT_EQ(Land({"y", std::string(40, 'a')}), EntryPoint::Arrive);
  EXPECT_EQ(Planet(2).name(), "A" + std::string(39, 'a'));
}

TEST_F(LandingTest, TooPoorBuysNothing) {
  SetPlayer(kAlice, [](PlayerRecord& r) { r.set_credits(9999); });
  EXPECT_EQ(Land({}), EntryPoint::Arrive);
  EXPECT_EQ(Lines().back(), "You're too <poor> to buy one.");
  ExpectLooks({{"You're too <poor>", kGreen}});
  EXPECT_EQ(data.ReadSector(kHere).planet(), 0);
}

// All planets taken: nothing is asked beyond the purchase; destroying one
// frees its record for the next.
TEST_F(LandingTest, AFullPoolSellsNoPlanetUntilOneIsDestroyed) {
  FillThePool();
  Rich();
  EXPECT_EQ(Land({"y"}), EntryPoint::Arrive);
  EXPECT_THAT(Lines(), IsSupersetOf({"I'm sorry, but all planets are taken.",
                                     "One has to be destroyed before you can buy a planet."}));
  EXPECT_EQ(Player(kAlice).credits(), 12000);

  // Alice destroys planet 3 in sector 43.
  PutShip(game, kAlice, 43);
  PlayAs(kAlice);
  u.kit.Type({"D", "Y"});
  EXPECT_EQ(LandOrCreatePlanet(game), EntryPoint::Arrive);
  EXPECT_EQ(Planet(3).name_length(), 0);
  EXPECT_EQ(data.ReadSector(43).planet(), 0);
  EXPECT_THAT(SysopLog(), Contains("  -  Alice destroyed the planet in sector 43"));

  PutShip(game, kAlice, kHere);
  PlayAs(kAlice);
  EXPECT_EQ(Land({"y", "new home"}), EntryPoint::Arrive);
  EXPECT_EQ(data.ReadSector(kHere).planet(), 3);
  EXPECT_EQ(Planet(3).name(), "New Home");
}

// What another node does while the caller types the name is found when the
// planet is claimed: a record taken meanwhile is passed by, and a planet
// bought meanwhile in the same sector, the last free record taken or the
// credits spent leave everything as it was.
TEST_F(LandingTest, ThePurchaseIsMadeOnTheRecordsAsStoredOnceTheNameIsTyped) {
  const auto meanwhile = [&](auto action) {
    data.UpdateSector(kHere, [](SectorRecord& r) { r.set_planet(0); });
    for (int k = 1; k <= game.Map().planets(); ++k) SetPlanet(k, [](PlanetRecord& r) { r.set_name_length(0); });
    Rich();
    u.kit.pieces.clear();
    u.kit.Type("y");
    u.kit.Meanwhile([action] {
      Node other;
      action(other.game.Data());
    });
    return Land({"mine"});
  };

  EXPECT_EQ(meanwhile([](DataFile& d) { d.UpdatePlanet(1, [](PlanetRecord& r) { r.set_name("Theirs"); }); }),
            EntryPoint::Arrive);
  EXPECT_EQ(data.ReadSector(kHere).planet(), 2);
  EXPECT_EQ(Planet(1).name(), "Theirs");
  EXPECT_EQ(Planet(2).name(), "Mine");
  EXPECT_EQ(Player(kAlice).credits(), 2000);

  const struct {
    const char* what;
    void (*action)(DataFile&);
    const char* told;
    float credits;
  } refused[] = {
      {"the sector's planet bought",
       [](DataFile& d) {
         d.UpdatePlanet(4, [](PlanetRecord& r) { r.set_name("Theirs"); });
         d.UpdateSector(kHere, [](SectorRecord& r) { r.set_planet(4); });
       },
       "There is already a planet there!", 12000},
      {"every record taken",
       [](DataFile& d) {
         for (int k = 1; k <= 5; ++k) d.UpdatePlanet(k, [](PlanetRecord& r) { r.set_name("Theirs"); });
       },
       "I'm sorry, but all planets are taken.", 12000},
      {"the credits spent", [](DataFile& d) { d.UpdatePlayer(kAlice, [](PlayerRecord& r) { r.set_credits(500); }); },
       "You're too <poor> to buy one.", 500},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(meanwhile(c.action), EntryPoint::Arrive) << c.what;
    EXPECT_THAT(Lines(), Contains(c.told)) << c.what;
    EXPECT_THAT(Lines(), Not(Contains("Planet created"))) << c.what;
    for (int k = 1; k <= game.Map().planets(); ++k) EXPECT_NE(Planet(k).name(), "Mine") << c.what;
    EXPECT_EQ(Player(kAlice).credits(), c.credits) << c.what;
    EXPECT_EQ(u.kit.unread(), 0u) << c.what;
  }
}

// Bob's planet in Alice's sector.
class DefendedPlanetTest : public LandingTest {
 protected:
  static constexpr int kPlanet = 2;
  void Defend(int troops, int owner = kBob) { MakePlanet(kPlanet, kHere, {3, 3, 3, 3}, troops, owner); }
  void AliceTroops(int n) {
    SetPlayer(kAlice, [&](PlayerRecord& r) { r.set_ground_troops(n); });
  }
};

TEST_F(DefendedPlanetTest, ThoseWhoMayStandOnThePlanetReachItsPrompt) {
  Defend(0);
  EXPECT_EQ(Land({"L"}), EntryPoint::Arrive);
  EXPECT_THAT(Lines(), Contains("Planet: Home 2"));
  EXPECT_THAT(Lines(), Contains("Planet command (? = help) [A]  "));

  u.kit.pieces.clear();
  Defend(5, kAlice);
  EXPECT_EQ(Land({"L"}), EntryPoint::Arrive);
  EXPECT_THAT(Lines(), Contains("You have [ 5 ] troops defending this planet"));
  ExpectLooks({{"troops defending this planet", kGreen}});
  EXPECT_THAT(Lines(), Contains("Planet command (? = help) [A]  "));

  u.kit.pieces.clear();
  Defend(5);
  OnTeam(kAlice, 2);
  OnTeam(kBob, 2);
  EXPECT_EQ(Land({"L"}), EntryPoint::Arrive);
  EXPECT_THAT(Said(), IsSupersetOf({"There are 5 ground troops defending this planet!", "Belong to: <Bob>"}));
  EXPECT_THAT(Lines(), Contains("Planet command (? = help) [A]  "));
  EXPECT_THAT(Lines(), Not(Contains("You must destroy the ground troops before landing.")));
}

TEST_F(DefendedPlanetTest, StrangersMustFightAndTeamNoughtIsNoTeam) {
  Defend(5);
  OnTeam(kAlice, 0);
  OnTeam(kBob, 0);
  EXPECT_EQ(Land({}), EntryPoint::Arrive);
  EXPECT_EQ(Lines().back(), "You have no troops to attack with. You are being kicked off the planet.");
  ExpectLooks({{"You are being kicked off", kWhite}});

  u.kit.pieces.clear();
  AliceTroops(4);
  EXPECT_EQ(Land({"R"}), EntryPoint::Arrive);
  const auto lines = Lines();
  EXPECT_THAT(
      std::vector<std::string>(std::find(lines.begin(), lines.end(), "You have [ 20 ] free cargo holds."), lines.end()),
      ElementsAre("You have [ 20 ] free cargo holds.", "", "", "There are 5 ground troops defending this planet!", "",
                  "Belong to: <Bob>", "You must destroy the ground troops before landing.", "",
                  "Ground Troops, Yours: 4   Enemy: 5", "", "Option? (A,R,?):  "));
  ExpectLooks({{"You must destroy", kBrown}, {"Option? (A,R,?):", kGreen}});
}

TEST_F(DefendedPlanetTest, TheBattleMenuHelpsRefusesAndRetreats) {
  Defend(5);
  AliceTroops(4);
  EXPECT_EQ(Land({"?", "", "X", "A", "5", "A", "-1"}), EntryPoint::Arrive);
  const auto lines = Said();
  EXPECT_THAT(
      std::vector<std::string>(std::find(lines.begin(), lines.end(), "Option? (A,R,?):  "), lines.end()),
      ElementsAre("Option? (A,R,?):  ", "<Help>", "<A> - Attack", "<R> - Retreat", "Option? (A,R,?):  ", "? = <HELP>",
                  "Option? (A,R,?):  ", "Invalid command.  Enter ? for help",
                  "Option? (A,R,?):  ", "How many troops do you wish to use? 5", "You don't have that many troops.",
                  "Option? (A,R,?):  ", "How many troops do you wish to use? -1"));
  // The help list ends with an empty line before the prompt's own.
  const auto all = Lines();
  const auto retreat = std::find(all.begin(), all.end(), "<R> - Retreat");
  ASSERT_GE(std::distance(retreat, all.end()), 4);
  EXPECT_THAT(std::vector<std::string>(retreat, retreat + 4),
              ElementsAre("<R> - Retreat", "", "", "Option? (A,R,?):  "));
  ExpectLooks({{"<Help>", kGreen}, {"? = <HELP>", kBrown}, {"Invalid command.", kWhite, kBold}});
  EXPECT_EQ(Player(kAlice).ground_troops(), 4);
  EXPECT_EQ(Planet(kPlanet).troops(), 5);
}

// Each draw: 1 the attacker loses a trooper, 2 a defender dies. The battle
// goes on until the defenders are dead or the committed are lost, at least
// one draw even with none committed; then the defence check again.
TEST_F(DefendedPlanetTest, BattlesEndWhenTheDefendersOrTheCommittedAreGone) {
  const struct {
    int defenders;
    const char* committed;
    std::vector<int> rolls;
    int lost, killed;
  } cases[] = {
      {3, "0", {1}, 1, 0},                 // none committed: one draw all the same
      {3, "", {2}, 0, 1},                  // nothing typed is none
      {3, "5", {2, 1, 2, 2}, 1, 3},        // the three defenders dead
      {3, "5", {1, 1, 2, 1, 1, 1}, 5, 1},  // the five committed lost
      {3, "2.9", {1, 2, 1}, 2, 1},         // the whole part committed
  };
  for (const auto& c : cases) {
    u.kit.pieces.clear();
    Defend(c.defenders);
    AliceTroops(10);
    for (const int roll : c.rolls) u.random.AddRoll(roll);
    u.kit.Type({"A", c.committed});
    const bool defenders_left = c.killed < c.defenders;
    if (defenders_left) u.kit.Type("R");
    const std::optional<EntryPoint> next = DefenceCheck(game, kPlanet);
    EXPECT_EQ(u.random.left(), 0u) << c.committed;
    EXPECT_EQ(Player(kAlice).ground_troops(), 10 - c.lost) << c.committed;
    EXPECT_EQ(Planet(kPlanet).troops(), c.defenders - c.killed) << c.committed;
    EXPECT_THAT(Said(), Contains("You lost [ " + std::to_string(c.lost) + " ] troop(s), [ " +
                                 std::to_string(10 - c.lost) + " ] remain."));
    EXPECT_THAT(Said(), Contains("You destroyed [ " + std::to_string(c.killed) + " ] enemy troops, [ " +
                                 std::to_string(c.defenders - c.killed) + " ] remain."));
    EXPECT_EQ(u.kit.unread(), 0u) << c.committed;
    if (defenders_left) {
      // The defence check again, and the battle menu: the caller retreats.
      EXPECT_EQ(next, EntryPoint::Arrive) << c.committed;
      EXPECT_EQ(Planet(kPlanet).owner(), kBob);
      EXPECT_EQ(Said().back(), "Option? (A,R,?):  ") << c.committed;
    } else {
      // The last defender gone, so is the owner: the caller stands on the planet.
      EXPECT_EQ(next, std::nullopt) << c.committed;
      EXPECT_EQ(Planet(kPlanet).owner(), 0);
    }
  }
  ExpectLooks({{"You lost [", kGreen}, {"You destroyed [", kGreen}});
}

TEST_F(DefendedPlanetTest, TheOwnerHearsOfTheTroopsHeLost) {
  Defend(3);
  AliceTroops(10);
  EXPECT_EQ(Land({"A", "5", "L"}, {2, 2, 2}), EntryPoint::Arrive);
  EventFile events(u.retry, u.clock);
  const EventMessage newest = events.Read(events.Read(1).type);
  EXPECT_EQ(newest, (EventMessage{kBob, kGroundTroopsDestroyed, kAlice, 3, kHere}));
  // The defence check found none left: the planet's prompt came.
  EXPECT_THAT(Lines(), Contains("Planet command (? = help) [A]  "));
}

// The owner takes 4 of his 5 troops back while the attacker types how many
// to use: the battle is fought against the one left.
TEST_F(DefendedPlanetTest, TheBattleIsSettledAgainstTheTroopsAsStored) {
  Defend(5);
  AliceTroops(10);
  u.kit.Type("A");
  u.kit.Meanwhile([] {
    Node other;
    other.game.Data().UpdatePlanet(kPlanet, [](PlanetRecord& r) { r.set_troops(1); });
  });
  EXPECT_EQ(Land({"5", "L"}, {2}), EntryPoint::Arrive);
  EXPECT_EQ(Planet(kPlanet).troops(), 0);
  EXPECT_EQ(Planet(kPlanet).owner(), 0);
  EXPECT_THAT(Said(), Contains("You destroyed [ 1 ] enemy troops, [ 0 ] remain."));
}

// Bob took all his troops home while Alice typed how many to send: a battle
// of no exchange, reported as one, and no trooper lost; the defence check
// lets her land.
TEST_F(DefendedPlanetTest, APlanetLeftUndefendedMeanwhileIsLandedOnWithoutABattle) {
  Defend(5);
  AliceTroops(10);
  u.kit.Type("A");
  u.kit.Meanwhile([] {
    Node other;
    other.game.Data().UpdatePlanet(kPlanet, [](PlanetRecord& r) { r.set_troops(0); });
  });
  EXPECT_EQ(Land({"5", "L"}), EntryPoint::Arrive);
  EXPECT_EQ(Player(kAlice).ground_troops(), 10);
  const std::vector<std::string> said = Said();
  const std::vector<std::string> battle = {"How many troops do you wish to use? 5",
                                           "You lost [ 0 ] troop(s), [ 10 ] remain.",
                                           "You destroyed [ 0 ] enemy troops, [ 0 ] remain."};
  EXPECT_NE(std::search(said.begin(), said.end(), battle.begin(), battle.end()), said.end());
  EXPECT_THAT(Lines(), Contains("Planet command (? = help) [A]  "));
  EXPECT_EQ(u.random.left(), 0u);
}

// Bob, standing on his planet on another node, takes his troops home at the
// moment Alice's battle draws. The battle, under the planet's lock, is
// fought against the three troops stored; Bob takes home what it left.
TEST_F(DefendedPlanetTest, TroopsTakenHomeDuringABattleWaitForIt) {
  Defend(3);
  AliceTroops(10);
  PutShip(game, kBob, kHere);
  ActAtDraw chance(1, [&](Node& n, const std::function<void()>& ready) {
    if (LockedElsewhere(data.map().Planet(kPlanet))) ready();
    n.game.PlayerRec = kBob;
    n.game.PlayerName = "Bob";
    n.game.CurrentSector = kHere;
    n.kit.Type({"G", "0", "L"});
    PlanetCommandPrompt(n.game, kPlanet);
  });
  for (int i = 0; i < 3; ++i) chance.AddRoll(2);
  SystemClock clock;
  const auto alice = GameLike(game, chance, clock);
  u.kit.Type({"A", "5", "L"});

  EXPECT_EQ(LandOrCreatePlanet(*alice), EntryPoint::Arrive);
  chance.Finish();

  EXPECT_THAT(Said(), Contains("You destroyed [ 3 ] enemy troops, [ 0 ] remain."));
  EXPECT_EQ(Player(kAlice).ground_troops(), 10);
  EXPECT_EQ(Player(kBob).ground_troops(), 0);
  EXPECT_EQ(Planet(kPlanet).troops(), 0);
  EventFile events(u.retry, u.clock);
  EXPECT_EQ(events.Read(events.Read(1).type), (EventMessage{kBob, kGroundTroopsDestroyed, kAlice, 3, kHere}));
}

// Alice's ship is destroyed, or moved by the sysop, on another node while
// she reads the battle menu or types how many troops to send: she goes to
// Arrive, which ends the call or shows where she stands, and no battle is
// fought.
TEST_F(DefendedPlanetTest, AShipLostOrMovedAtTheBattleMenuFightsNoMore) {
  for (const bool moved : {false, true}) {
    for (const bool at_count : {false, true}) {
      u.kit.pieces.clear();
      Defend(5);
      AliceTroops(4);
      SetPlayer(kAlice, [](PlayerRecord& r) {
        r.set_killed_by(0);
        r.set_sector(kHere);
      });
      if (at_count) u.kit.Type("A");
      u.kit.Meanwhile([moved] {
        Node other;
        other.game.Data().UpdatePlayer(kAlice, [moved](PlayerRecord& r) {
          if (!moved) r.set_killed_by(kBob);
          r.set_sector(moved ? kHere + 1 : 0);
        });
      });
      EXPECT_EQ(Land({at_count ? "3" : "A"}), EntryPoint::Arrive) << at_count;
      EXPECT_EQ(u.kit.unread(), 0u) << at_count;
      EXPECT_EQ(Lines().back(), at_count ? "How many troops do you wish to use? 3" : "Option? (A,R,?):  ");
      EXPECT_EQ(Planet(kPlanet).troops(), 5) << at_count;
      EXPECT_EQ(Player(kAlice).ground_troops(), 4) << at_count;
    }
  }
}

TEST_F(DefendedPlanetTest, DestroyingAsksFirstAndFreesTheRecordAndTheSector) {
  Defend(0);
  for (const char* no : {"", "N", "x"}) {
    OnPlanet(kPlanet, {"D", no});
    EXPECT_EQ(Planet(kPlanet).name(), "Home 2") << no;
  }
  EXPECT_THAT(Said(), ElementsAre("*** DESTROY THE PLANET ***", "Are you sure (y/n) [N] ? "));
  ExpectLooks({{"*** DESTROY", kWhite, kBold, 1}, {"Are you sure", kGreen}});

  u.kit.pieces.clear();
  u.kit.Type({"D", "y"});
  EXPECT_EQ(PlanetCommandPrompt(game, kPlanet), EntryPoint::Arrive);
  EXPECT_EQ(Lines().back(), "Planet destroyed.");
  ExpectLooks({{"Planet destroyed.", kBrown}});
  const PlanetRecord p = Planet(kPlanet);
  EXPECT_EQ(p.name_length(), 0);
  EXPECT_EQ(p.amount(kOre), 3);  // the rest stays until the record is reused
  EXPECT_EQ(data.ReadSector(kHere).planet(), 0);
  EXPECT_THAT(SysopLog(), Contains("  -  Alice destroyed the planet in sector 20"));
}

// Bob destroys the planet on another node while Alice reads its prompt or
// the destroy question: she is told and sent back to the sector, and no
// second destruction is logged.
TEST_F(DefendedPlanetTest, APlanetDestroyedMeanwhileIsLeft) {
  const auto destroy = [] {
    Node other;
    DataFile& d = other.game.Data();
    d.UpdatePlanet(kPlanet, [](PlanetRecord& r) { r.set_name_length(0); });
    d.UpdateSector(kHere, [](SectorRecord& r) { r.set_planet(0); });
  };
  for (const bool at_question : {false, true}) {
    u.kit.pieces.clear();
    Defend(0);
    if (at_question) {
      u.kit.Type("D");
      u.kit.Meanwhile(destroy);
      u.kit.Type("Y");
    } else {
      u.kit.Meanwhile(destroy);
      u.kit.Type({"1", "4"});
    }
    EXPECT_EQ(PlanetCommandPrompt(game, kPlanet), EntryPoint::Arrive);
    EXPECT_EQ(u.kit.unread(), 0u);
    EXPECT_EQ(Lines().back(), "There isn't a planet in this sector.");
    EXPECT_EQ(Player(kAlice).ore(), 0);
  }
  EXPECT_THAT(SysopLog(), Not(Contains("  -  Alice destroyed the planet in sector 20")));
}

}  // namespace
}  // namespace dh::testing
