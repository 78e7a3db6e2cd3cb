#include "DH500T/planets/planets_fixture.h"

#include "DH2SUB/ships.h"

namespace dh::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::IsSupersetOf;

// Alice stands on planet 1 in her sector, nobody's and undefended, holding
// 12 ore, 20 organics, 4 equipment and 7 quarks.
class PlanetCommandsTest : public PlanetsTest {
 protected:
  static constexpr int kPlanet = 1;
  PlanetCommandsTest() { MakePlanet(kPlanet, kHere, {12, 20, 4, 7}); }

  // Alice's holds and what they carry; no quarks.
  void Holds(int holds, int ore = 0, int organics = 0, int equipment = 0) {
    // All the counts are written, zeros included, so nothing carried over from an earlier case
    // remains. Free holds are what the cargo leaves: Holds(20, 0, 15) gives 5.
    SetPlayer(kAlice, [&](PlayerRecord& r) {
      r.set_holds(holds);
      r.set_ore(ore);
      r.set_organics(organics);
      r.set_equipment(equipment);
      r.set_quarks(0);
    });
  }
  // The order is ore, organics, equipment, quarks, each at its commodity number minus one.
  // PlanetGoods and ShipGoods return the same order, so the arrays can be compared index by index.
  void Goods(std::array<int, 4> goods) {
    SetPlanet(kPlanet, [&](PlanetRecord& r) {
      for (const Commodity c : kPlanetGoods) r.set_amount(c, goods[c - 1]);
    });
  }
  std::array<int, 4> PlanetGoods() {
    const PlanetRecord p = Planet(kPlanet);
    return {p.amount(kOre), p.amount(kOrganics), p.amount(kEquipment), p.amount(kQuarks)};
  }
  std::array<int, 4> ShipGoods() {
    const PlayerRecord r = Player(kAlice);
    return {r.ore(), r.organics(), r.equipment(), r.quarks()};
  }
};

TEST_F(PlanetCommandsTest, ThePromptListsItsCommandsAndRefusesOthers) {
  OnPlanet(kPlanet, {"?", "X"});
  EXPECT_THAT(Lines(),
              ElementsAre("", "", "Planet command (? = help) [A]  ", "", "", "1 - Take ore", "", "2 - Take organics",
                          "", "3 - Take equipment", "", "4 - Take Quarks", "", "A - Take <A>ll", "",
                          "D - <D>estroy the planet", "", "G - <G>round troops", "", "I - <I>ncrease productivity", "",
                          "L - <L>eave planet", "", "R - planet <R>eport", "", "", "Planet command (? = help) [A]  ",
                          "Invalid command.  Enter ? for help", "", "", "Planet command (? = help) [A]  "));
  ExpectLooks({{"Planet command", kBrown}, {"G - <G>round troops", kGreen}, {"Invalid command.", kWhite, kBold}});
  EXPECT_EQ(ShipGoods(), (std::array<int, 4>{0, 0, 0, 0}));
}

// 5 free holds and 12 ore on the planet.
TEST_F(PlanetCommandsTest, TakingOneGoodIsLimitedByThePlanetAndTheHolds) {
  const struct {
    const char* typed;
    const char* refusal;  // "" for none
    int taken;
  } cases[] = {
      {"6", "You don't have enough free cargo holds.", 0},
      {"13", "They don't have that many.", 0},
      {"-1", "They don't have that many.", 0},
      {"123456", "", 0},  // too long: nothing taken
      {"2.7", "", 2},     // the whole part
      {"", "", 5},        // the offer
  };
  for (const auto& c : cases) {
    Holds(20, 0, 15);
    Goods({12, 20, 4, 7});
    OnPlanet(kPlanet, {"1", c.typed});
    std::vector<std::string> expected = {"<Take Ore>", "How much [5]? " + std::string(c.typed)};
    if (*c.refusal) expected.push_back(c.refusal);
    EXPECT_EQ(Said(), expected) << c.typed;
    EXPECT_EQ(Player(kAlice).ore(), c.taken) << c.typed;
    EXPECT_EQ(Planet(kPlanet).amount(kOre), 12 - c.taken) << c.typed;
  }
  ExpectLooks({{"<Take Ore>", {}, kUnderline}, {"How much", kGreen}});

  // With more holds than goods the planet's amount is offered.
  Holds(20);
  OnPlanet(kPlanet, {"3", ""});
  EXPECT_THAT(Said(), ElementsAre("<Take equipment>", "How much [4]? "));
  EXPECT_EQ(Player(kAlice).equipment(), 4);
  OnPlanet(kPlanet, {"2", "0"});
  EXPECT_THAT(Said(), ElementsAre("<Take organics>", "How much [16]? 0"));
}

TEST_F(PlanetCommandsTest, QuarksNeedNoHoldsButStayASixteenBitCount) {
  Holds(20, 20);
  OnPlanet(kPlanet, {"4", ""});
  EXPECT_THAT(Said(), ElementsAre("<Take Quarks>", "How much [7]? "));
  EXPECT_EQ(Player(kAlice).quarks(), 7);
  EXPECT_EQ(Planet(kPlanet).amount(kQuarks), 0);

  // Past 32767 quarks: the default is what fits, and a refusal names the limit.
  Goods({0, 0, 0, 10});
  SetPlayer(kAlice, [](PlayerRecord& r) { r.set_quarks(32760); });
  OnPlanet(kPlanet, {"4", "8"});
  EXPECT_THAT(Said(), ElementsAre("<Take Quarks>", "How much [7]? 8", "You are limited to [32767] quarks."));
  EXPECT_EQ(Player(kAlice).quarks(), 32760);
  OnPlanet(kPlanet, {"A"});
  EXPECT_EQ(Said().back(), "You took [ 7 ] <Quarks>");
  EXPECT_EQ(Player(kAlice).quarks(), 32767);
  EXPECT_EQ(Planet(kPlanet).amount(kQuarks), 3);
}

// Equipment, organics, ore while holds are free, then every quark; Enter
// alone is "A".
TEST_F(PlanetCommandsTest, TakingAllFillsTheHoldsInItsOrderAndTakesTheQuarks) {
  const struct {
    int free;
    std::array<int, 4> on_planet;
    std::vector<std::string> told;
    std::array<int, 4> taken;
  } cases[] = {
      {10,
       {30, 20, 4, 7},
       {"You took [ 4 ] holds of <equipment>", "You took [ 6 ] holds of <organics>", "Your cargo holds are full.",
        "You took [ 7 ] <Quarks>"},
       {0, 6, 4, 7}},
      {0, {30, 20, 4, 7}, {"You don't have any free holds.", "You took [ 7 ] <Quarks>"}, {0, 0, 0, 7}},
      {20,
       {3, 2, 0, 0},
       {"You took [ 0 ] holds of <equipment>", "You took [ 2 ] holds of <organics>", "You took [ 3 ] holds of <ore>"},
       {3, 2, 0, 0}},
      {5,
       {0, 5, 0, 0},
       {"You took [ 0 ] holds of <equipment>", "You took [ 5 ] holds of <organics>", "Your cargo holds are full."},
       {0, 5, 0, 0}},
  };
  for (const auto& c : cases) {
    Holds(c.free);
    Goods(c.on_planet);
    OnPlanet(kPlanet, {""});
    std::vector<std::string> expected = {"<Take all>"};
    expected.insert(expected.end(), c.told.begin(), c.told.end());
    EXPECT_EQ(Said(), expected) << c.free;
    EXPECT_EQ(ShipGoods(), c.taken) << c.free;
    for (int i = 0; i < 4; ++i) EXPECT_EQ(PlanetGoods()[i], c.on_planet[i] - c.taken[i]) << c.free << " " << i;
  }
  ExpectLooks({
      {"<Take all>", {}, kUnderline}, {"You took [ 0 ] holds", kGreen}, {"Your cargo holds are full.", kBrown},
  });
}

// Bob takes from the planet on another node while Alice types how many: she
// gets what is left or nothing, never goods that are gone.
TEST_F(PlanetCommandsTest, TakesAreMadeFromTheGoodsAsStoredOnceTheAmountIsTyped) {
  // Builds an action for Meanwhile to run later. The amount is captured by value because the
  // action outlives this call.
  const auto bob_takes = [](int ore) {
    return [ore] {
      Node other;
      other.game.Data().UpdatePlanet(kPlanet, [&](PlanetRecord& r) { r.set_amount(kOre, r.amount(kOre) - ore); });
    };
  };
  Holds(20);
  // The order of these calls sets the timing: "1" opens the question, then Bob's change runs, and
  // only then is the answer given to OnPlanet read.
  u.kit.Type("1");
  u.kit.Meanwhile(bob_takes(10));
  OnPlanet(kPlanet, {"12"});
  // The offer is still 12, from before Bob's take; the refusal comes from the 2 ore he left.
  EXPECT_THAT(Said(), ElementsAre("<Take Ore>", "How much [12]? 12", "They don't have that many."));
  EXPECT_EQ(Player(kAlice).ore(), 0);
  EXPECT_EQ(Planet(kPlanet).amount(kOre), 2);

  Goods({12, 20, 4, 7});
  u.kit.Type("1");
  u.kit.Meanwhile(bob_takes(10));
  // Exactly what Bob leaves, so the take succeeds and empties the planet.
  OnPlanet(kPlanet, {"2"});
  EXPECT_EQ(Player(kAlice).ore(), 2);
  EXPECT_EQ(Planet(kPlanet).amount(kOre), 0);
}

// While Alice answers, Bob destroys her planet and Carol buys a new one in
// sector 40, which gets the record just freed: Alice's command finds the
// planet gone from her sector and changes nothing on Carol's.
TEST_F(PlanetCommandsTest, ARecordReusedElsewhereMeanwhileIsNotThePlanetStoodOn) {
  // Frees the record and clears the sector as a destroyed planet does, then names the record again
  // and links it to sector 40. Goods, troops and owner stay as they were, so the record looks like
  // a live planet and only the link from Alice's sector gives the change away.
  const auto rebuilt_elsewhere = [] {
    Node other;
    DataFile& d = other.game.Data();
    d.UpdatePlanet(kPlanet, [](PlanetRecord& r) { r.set_name_length(0); });
    d.UpdateSector(kHere, [](SectorRecord& r) { r.set_planet(0); });
    d.UpdatePlanet(kPlanet, [](PlanetRecord& r) { r.set_name("Carol's"); });
    d.UpdateSector(40, [](SectorRecord& r) { r.set_planet(kPlanet); });
  };
  // The change runs after the answers in before. Taking all asks nothing, so there it happens
  // while the prompt itself waits for a key.
  const struct {
    std::vector<std::string> before, after;  // Alice's answers; Carol buys between them
  } cases[] = {
      {{"1"}, {"4"}},       // take ore
      {{}, {"A"}},          // take all
      {{"G"}, {"2"}},       // place troops
      {{"I", "1"}, {"1"}},  // buy productivity
  };
  for (const auto& c : cases) {
    // Unlinks what the previous round left in sector 40; otherwise two sectors would point at the
    // planet made next.
    data.UpdateSector(40, [](SectorRecord& r) { r.set_planet(0); });
    MakePlanet(kPlanet, kHere, {12, 20, 4, 7});
    Holds(20);
    // Enough for each command to succeed on the old planet: one unit of ore productivity costs
    // 200, and 2 of the 5 troops are to be placed. Unchanged figures are therefore not due to an
    // ordinary refusal.
    SetPlayer(kAlice, [](PlayerRecord& r) {
      r.set_credits(1000);
      r.set_ground_troops(5);
    });
    u.kit.pieces.clear();
    for (const std::string& a : c.before) u.kit.Type(a);
    u.kit.Meanwhile(rebuilt_elsewhere);
    for (const std::string& a : c.after) u.kit.Type(a);
    const std::string what = c.before.empty() ? c.after[0] : c.before[0];

    // Called directly because the return value matters. No "L" is queued, so Arrive has to come
    // from the planet being gone.
    EXPECT_EQ(PlanetCommandPrompt(game, kPlanet), EntryPoint::Arrive) << what;
    // Shows that the last answer was read, and so that the change was noticed after it and not
    // before.
    EXPECT_EQ(u.kit.unread(), 0u) << what;
    EXPECT_EQ(Lines().back(), "There isn't a planet in this sector.") << what;
    const PlanetRecord carols = Planet(kPlanet);
    EXPECT_EQ(PlanetGoods(), (std::array<int, 4>{12, 20, 4, 7})) << what;
    EXPECT_EQ(carols.troops(), 0) << what;
    EXPECT_EQ(carols.owner(), 0) << what;
    // A purchase that slipped through would have made this 2.
    EXPECT_EQ(carols.productivity(kOre), 1) << what;
    EXPECT_EQ(ShipGoods(), (std::array<int, 4>{0, 0, 0, 0})) << what;
    EXPECT_EQ(Player(kAlice).ground_troops(), 5) << what;
    EXPECT_EQ(Player(kAlice).credits(), 1000) << what;
  }
}

// Bob lands on the open planet on another node and places 30 troops while
// Alice answers: her take or her destruction finds the planet defended
// against her and gets its defence check (no troops of hers: kicked off),
// and the planet, its goods and Bob's troops stay. Were Bob her team mate,
// she would land freely and take as before.
TEST_F(PlanetCommandsTest, TroopsPlacedMeanwhileDefendThePlanetFromTakesAndDestruction) {
  const auto bob_defends = [] {
    Node other;
    other.game.Data().UpdatePlanet(kPlanet, [](PlanetRecord& r) {
      r.set_troops(30);
      r.set_owner(kBob);
    });
  };
  const struct {
    std::vector<std::string> before, after;  // Alice's answers; Bob's troops land between them
  } cases[] = {
      {{"1"}, {"4"}},  // take ore
      {{"4"}, {"3"}},  // take quarks
      {{}, {"A"}},     // take all
      {{"D"}, {"Y"}},  // destroy
  };
  for (const auto& c : cases) {
    MakePlanet(kPlanet, kHere, {12, 20, 4, 7});
    Holds(20);
    u.kit.pieces.clear();
    for (const std::string& a : c.before) u.kit.Type(a);
    u.kit.Meanwhile(bob_defends);
    for (const std::string& a : c.after) u.kit.Type(a);
    const std::string what = c.before.empty() ? c.after[0] : c.before[0];

    EXPECT_EQ(PlanetCommandPrompt(game, kPlanet), EntryPoint::Arrive) << what;

    EXPECT_EQ(u.kit.unread(), 0u) << what;
    EXPECT_THAT(Said(), IsSupersetOf({"There are 30 ground troops defending this planet!", "Belong to: <Bob>"}))
        << what;
    EXPECT_EQ(Lines().back(), "You have no troops to attack with. You are being kicked off the planet.") << what;
    EXPECT_THAT(Said(), ::testing::Not(Contains("Planet destroyed."))) << what;
    EXPECT_EQ(data.ReadSector(kHere).planet(), kPlanet) << what;
    EXPECT_EQ(Planet(kPlanet).name(), "Home 1") << what;
    EXPECT_EQ(Planet(kPlanet).troops(), 30) << what;
    EXPECT_EQ(PlanetGoods(), (std::array<int, 4>{12, 20, 4, 7})) << what;
    EXPECT_EQ(ShipGoods(), (std::array<int, 4>{0, 0, 0, 0})) << what;
  }

  OnTeam(kAlice, 4);
  OnTeam(kBob, 4);
  u.kit.Type("A");
  u.kit.Meanwhile(bob_defends);
  OnPlanet(kPlanet, {});
  EXPECT_EQ(PlanetGoods(), (std::array<int, 4>{12, 4, 0, 0}));
  EXPECT_EQ(ShipGoods(), (std::array<int, 4>{0, 16, 4, 7}));
  EXPECT_THAT(Said(), ::testing::Not(Contains("There are 30 ground troops defending this planet!")));
}

// Alice's ship is destroyed on another node while she answers a planet
// command: the answer takes nothing into the dead ship, buys nothing, moves
// no troops and destroys nothing; Arrive then tells her of her death and
// ends the call.
TEST_F(PlanetCommandsTest, AShipDestroyedMeanwhileFinishesNoPlanetCommand) {
  const struct {
    std::vector<std::string> before, after;  // Alice's answers; her ship is destroyed between them
  } cases[] = {
      {{"1"}, {"4"}},       // take ore
      {{"4"}, {"3"}},       // take quarks
      {{"G"}, {"2"}},       // place troops
      {{"I", "1"}, {"1"}},  // buy productivity
      {{"D"}, {"Y"}},       // destroy
  };
  for (const auto& c : cases) {
    MakePlanet(kPlanet, kHere, {12, 20, 4, 7});
    InitialiseShip(game, game.Today, kAlice);
    PutShip(game, kAlice, kHere);
    Holds(20);
    SetPlayer(kAlice, [](PlayerRecord& r) {
      r.set_credits(1000);
      r.set_ground_troops(5);
    });
    u.kit.pieces.clear();
    for (const std::string& a : c.before) u.kit.Type(a);
    u.kit.Meanwhile([] {
      Node other;
      KillPlayer(other.game, 1, kAlice, kBob);
    });
    for (const std::string& a : c.after) u.kit.Type(a);
    const std::string what = c.before.empty() ? c.after[0] : c.before[0];

    EXPECT_EQ(PlanetCommandPrompt(game, kPlanet), EntryPoint::Arrive) << what;
    EXPECT_EQ(u.kit.unread(), 0u) << what;
    EXPECT_THAT(Said(), ::testing::Not(Contains("There isn't a planet in this sector."))) << what;
    EXPECT_TRUE(CallerShipLost(game)) << what;  // as Arrive finds it
    EXPECT_EQ(Lines().back(), "<Bob> destroyed your ship!") << what;

    EXPECT_EQ(PlanetGoods(), (std::array<int, 4>{12, 20, 4, 7})) << what;
    EXPECT_EQ(data.ReadSector(kHere).planet(), kPlanet) << what;
    EXPECT_EQ(Planet(kPlanet).name_length(), 6) << what;
    EXPECT_EQ(Planet(kPlanet).troops(), 0) << what;
    EXPECT_EQ(Planet(kPlanet).productivity(kOre), 1) << what;
    EXPECT_EQ(ShipGoods(), (std::array<int, 4>{0, 0, 0, 0})) << what;
    EXPECT_EQ(Player(kAlice).ground_troops(), 5) << what;
    EXPECT_EQ(Player(kAlice).credits(), 1000) << what;
  }
}

TEST_F(PlanetCommandsTest, GroundTroopsAreSharedBetweenShipAndPlanetAndMakeTheOwner) {
  SetPlayer(kAlice, [](PlayerRecord& r) { r.set_ground_troops(10); });
  SetPlanet(kPlanet, [](PlanetRecord& r) {
    r.set_troops(5);
    r.set_owner(kAlice);
  });
  OnPlanet(kPlanet, {"G", "15"});
  EXPECT_THAT(Said(), ElementsAre("<Ground Troops>", "You have [ 15 ] available ground troops.",
                                  "How many Ground troops do you want defending here? 15"));
  ExpectLooks({{"<Ground Troops>", {}, kUnderline}, {"available ground troops", kGreen}});
  EXPECT_EQ(Player(kAlice).ground_troops(), 0);
  EXPECT_EQ(Planet(kPlanet).troops(), 15);

  OnPlanet(kPlanet, {"G", "0"});
  EXPECT_EQ(Player(kAlice).ground_troops(), 15);
  EXPECT_EQ(Planet(kPlanet).troops(), 0);
  EXPECT_EQ(Planet(kPlanet).owner(), kAlice);

  const std::string question = "How many Ground troops do you want defending here? ";
  for (const auto& [typed, last] : {std::pair<std::string, std::string>{"16", "You don't have that many!"},
                                    {"", question},
                                    {"-3", question + "-3"}}) {
    OnPlanet(kPlanet, {"G", typed});
    EXPECT_EQ(Said().back(), last) << typed;
    EXPECT_EQ(Player(kAlice).ground_troops(), 15) << typed;
    if (typed == "16") {
      ExpectLooks({{"You don't have that many!", kWhite}});
    }
  }

  // A visitor placing troops on a planet nobody holds becomes its owner; the
  // fraction typed is dropped.
  PlayAs(kBob);
  PutShip(game, kBob, kHere);
  PlayAs(kBob);
  SetPlayer(kBob, [](PlayerRecord& r) { r.set_ground_troops(4); });
  OnPlanet(kPlanet, {"G", "2.5"});
  EXPECT_EQ(Planet(kPlanet).troops(), 2);
  EXPECT_EQ(Planet(kPlanet).owner(), kBob);
  EXPECT_EQ(Player(kBob).ground_troops(), 2);
}

TEST_F(PlanetCommandsTest, ATeamMateMayNotMoveTheOwnersTroops) {
  OnTeam(kAlice, 1);
  OnTeam(kBob, 1);
  SetPlanet(kPlanet, [](PlanetRecord& r) {
    r.set_troops(5);
    r.set_owner(kBob);
  });
  SetPlayer(kAlice, [](PlayerRecord& r) { r.set_ground_troops(3); });
  OnPlanet(kPlanet, {"G"});
  EXPECT_THAT(Said(), ElementsAre("<Ground Troops>", "There are already Ground Troops here!"));
  ExpectLooks({{"There are already", kGreen}});

  // Bob places his troops while Alice, on a planet that was free, types hers.
  SetPlanet(kPlanet, [](PlanetRecord& r) { r.set_troops(0); });
  u.kit.Type("G");
  u.kit.Meanwhile([] {
    Node other;
    other.game.Data().UpdatePlanet(kPlanet, [](PlanetRecord& r) { r.set_troops(5); });
  });
  OnPlanet(kPlanet, {"3"});
  EXPECT_EQ(Said().back(), "There are already Ground Troops here!");
  EXPECT_EQ(Planet(kPlanet).troops(), 5);
  EXPECT_EQ(Planet(kPlanet).owner(), kBob);
  EXPECT_EQ(Player(kAlice).ground_troops(), 3);
}

TEST_F(PlanetCommandsTest, TroopsNeverPassASixteenBitCount) {
  SetPlayer(kAlice, [](PlayerRecord& r) { r.set_ground_troops(30000); });
  SetPlanet(kPlanet, [](PlanetRecord& r) {
    r.set_troops(30000);
    r.set_owner(kAlice);
  });
  // Both numbers are within the 60000 available. 1000 would leave 59000 aboard, and 40000 would be
  // too many for the planet's own count.
  for (const char* typed : {"1000", "40000"}) {
    OnPlanet(kPlanet, {"G", typed});
    EXPECT_EQ(Said().back(), "You don't have that many!") << typed;
    EXPECT_EQ(Player(kAlice).ground_troops(), 30000) << typed;
    EXPECT_EQ(Planet(kPlanet).troops(), 30000) << typed;
  }
  // The smallest number that works: 60000 - 27233 = 32767.
  OnPlanet(kPlanet, {"G", "27233"});
  EXPECT_EQ(Player(kAlice).ground_troops(), 32767);
}

TEST_F(PlanetCommandsTest, ProductivityIsBoughtUpToItsHighest) {
  SetPlayer(kAlice, [](PlayerRecord& r) { r.set_credits(10000); });
  SetPlanet(kPlanet, [](PlanetRecord& r) { r.set_productivity(kOre, 149); });
  OnPlanet(kPlanet, {"I", "1", "1"});
  const auto said = Said();
  EXPECT_THAT(std::vector<std::string>(said.begin(), said.begin() + 8),
              ElementsAre("<Increase productivity>", "You have [ 10000 ] credits.", "1 - Ore costs       [200]",
                          "2 - Organics costs  [350]", "3 - Equipment costs [500]", "4 - Quarks costs   [1000]",
                          "Which one do you want to increase (1,2,3,4)? 1", "Ore: Increase by how many units? 1"));
  // The planet is shown again.
  EXPECT_EQ(said[8], "Planet: Home 1");
  EXPECT_EQ(said[11], "Ore.......  150      12       0");
  ExpectLooks({{"1 - Ore costs", kGreen}, {"Which one", kBrown}});
  EXPECT_EQ(Player(kAlice).credits(), 9800);
  EXPECT_EQ(Planet(kPlanet).productivity(kOre), 150);

  OnPlanet(kPlanet, {"I", "1"});
  EXPECT_EQ(Said().back(), "It's at its maximum value.");

  // 140 + 20 is past the highest: asked again, then 10 fits.
  SetPlanet(kPlanet, [](PlanetRecord& r) { r.set_productivity(kOre, 140); });
  OnPlanet(kPlanet, {"I", "1", "20", "10"});
  EXPECT_THAT(Said(), Contains("The most it can be is [150] units."));
  ExpectLooks({{"The most it can be", kGreen}});
  EXPECT_EQ(Planet(kPlanet).productivity(kOre), 150);
  EXPECT_EQ(Player(kAlice).credits(), 7800);

  // Quarks by 3 cost 3000; they go up to 200.
  OnPlanet(kPlanet, {"I", "4", "3"});
  EXPECT_THAT(Said(), Contains("Quarks: Increase by how many units? 3"));
  EXPECT_EQ(Planet(kPlanet).productivity(kQuarks), 4);
  EXPECT_EQ(Player(kAlice).credits(), 4800);
  OnPlanet(kPlanet, {"I", "4", "197", ""});
  EXPECT_THAT(Said(), Contains("The most it can be is [200] units."));
  EXPECT_EQ(Planet(kPlanet).productivity(kQuarks), 4);
}

TEST_F(PlanetCommandsTest, ProductivityQuestionsGiveUpOnBadAnswersAndThePoorAreToldTheirCredits) {
  SetPlayer(kAlice, [](PlayerRecord& r) { r.set_credits(700); });
  for (const auto& answers : std::vector<std::vector<std::string>>{
           {"I", ""}, {"I", "5"}, {"I", "0"}, {"I", "12"}, {"I", "2", ""}, {"I", "2", "0"}, {"I", "2", "123456"}}) {
    u.kit.pieces.clear();
    for (const std::string& a : answers) u.kit.Type(a);
    u.kit.Type("L");
    EXPECT_EQ(PlanetCommandPrompt(game, kPlanet), EntryPoint::Arrive);
    EXPECT_EQ(u.kit.unread(), 0u);
  }
  EXPECT_EQ(Planet(kPlanet).productivity(kOrganics), 1);

  OnPlanet(kPlanet, {"I", "2", "3", "2", "I", "3", "2", ""});
  EXPECT_THAT(Said(), Contains("You're too poor.  You only have < 700 ] credits."));
  EXPECT_THAT(Said(), Contains("You're too poor.  You only have [ 0 ] credits."));
  ExpectLooks({{"You're too poor.", kGreen}});
  EXPECT_EQ(Planet(kPlanet).productivity(kOrganics), 3);
  EXPECT_EQ(Planet(kPlanet).productivity(kEquipment), 1);
  EXPECT_EQ(Player(kAlice).credits(), 0);
}

// The credits are spent on another node while Alice types the units: the
// purchase is refused on the credits as stored.
TEST_F(PlanetCommandsTest, ProductivityIsPaidFromTheCreditsAsStored) {
  SetPlayer(kAlice, [](PlayerRecord& r) { r.set_credits(1000); });
  // Queued ahead of the change, so the credits drop while the question for units is open. The 2
  // units cost 400, which 1000 would have covered but 300 does not.
  u.kit.Type({"I", "1"});
  u.kit.Meanwhile([] {
    Node other;
    other.game.Data().UpdatePlayer(kAlice, [](PlayerRecord& r) { r.set_credits(300); });
  });
  OnPlanet(kPlanet, {"2", ""});
  EXPECT_THAT(Said(), Contains("You're too poor.  You only have [ 300 ] credits."));
  EXPECT_EQ(Planet(kPlanet).productivity(kOre), 1);
  EXPECT_EQ(Player(kAlice).credits(), 300);
}

TEST_F(PlanetCommandsTest, TheReportShowsThePlanetAgainAndItsDefenders) {
  OnPlanet(kPlanet, {"R"});
  EXPECT_THAT(Said(), Contains("Planet: Home 1"));
  // 12 ore are more than ten days' production of 1: brought up to date, 10 are left.
  EXPECT_THAT(Said(), Contains("Ore.......    1      10       0"));
  // The report stores the stock it has brought up to date, so the record changes as well as the
  // screen.
  EXPECT_EQ(Planet(kPlanet).amount(kOre), 10);

  // Bob placed troops meanwhile: Alice must fight them, and is kicked off.
  SetPlanet(kPlanet, [](PlanetRecord& r) {
    r.set_troops(5);
    r.set_owner(kBob);
  });
  u.kit.pieces.clear();
  u.kit.Type("R");
  // "R" alone ends the prompt here, because the report passes on the outcome of the defence check.
  EXPECT_EQ(PlanetCommandPrompt(game, kPlanet), EntryPoint::Arrive);
  EXPECT_EQ(Lines().back(), "You have no troops to attack with. You are being kicked off the planet.");
  // The planet is still reported to a player who is then thrown off. The matcher ignores order and
  // other lines.
  EXPECT_THAT(Said(), IsSupersetOf({"Planet: Home 1", "There are 5 ground troops defending this planet!"}));
}

}  // namespace
}  // namespace dh::testing
