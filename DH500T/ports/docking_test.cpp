#include "DH500T/ports/ports_fixture.h"

#include "DH2SUB/ships.h"

namespace dh::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Wolf 359 wants 100 units of ore (unit price 12) and has 200 units of
// organics on sale (unit price 14); Alice carries 15 units of ore.
class DockingTest : public PortsTest {
 protected:
  DockingTest() {
    // The arguments after the good are its amount, its daily productivity and its percent; a
    // negative percent makes the port a buyer, a positive one a seller.
    SetGood(kOre, 100, 20, -30);
    SetGood(kOrganics, 200, 20, 30);
    // The 15 units leave 5 of the 20 holds free, which limits the organics until ore is sold.
    SetAlice([](PlayerRecord& r) { r.set_ore(15); });
  }
  // Alice without ore: docking goes straight to the organics.
  void NoOre() {
    // With nothing to sell, the ore question is skipped, so the first typed answer is the quantity
    // of organics.
    SetAlice([](PlayerRecord& r) { r.set_ore(0); });
  }
};

TEST_F(DockingTest, SellsThenBuysThroughWholeHaggles) {
  EXPECT_EQ(Dock({"", "200", "190", "187", "10", "130", "138"}, {2, 1}), EntryPoint::Arrive);

  EXPECT_THAT(
      Lines(),
      ElementsAre("<Port>", "", "Docking...", "One turn deducted", "", "",
                  "Commerce report for <Wolf 359:> (12-22-2026) 10:00:00", "", " Items     Status   # units  in holds",
                  " =====     ======   =======  ========", "Ore....... Buying     100       15",
                  "Organics.. Selling    200        0", "Equipment. Selling      0        0", "", "", "",
                  "You have [ 200 ] credits and [ 5 ] empty cargo holds.", "", "",
                  "We are <buying> up to [ 100 ].  You have [ 15 ] in your holds.", "",
                  "How many holds of <ore> do you want to sell [15]? ", "", "Agreed, [ 15 ] units.", "", "",
                  "We'll <buy> them for [ 175 ] credits.", "", "<Your offer?> 200", "", "",
                  "We'll <buy> them for [ 180 ] credits.", "", "<Your offer?> 190", "", "",
                  "Our <final> offer is [ 182 ] credits.", "", "<Your offer?> 187", "We'll take them!", "", "",
                  "You have [ 387 ] credits and [ 20 ] empty cargo holds.", "", "",
                  "We are <selling> up to [ 200 ].  You have [ 0 ] in your holds.", "",
                  "How many holds of <organics> do you want to buy [20]? 10", "", "Agreed, [ 10 ] units.", "", "",
                  "We'll <sell> them for [ 144 ] credits.", "", "<Your offer?> 130", "", "",
                  "Our <final> offer is [ 141 ] credits.", "", "<Your offer?> 138", "Sold!", "", "",
                  "You have [ 249 ] <credits> and [ 10 ] empty cargo holds."));
  const PlayerRecord alice = Alice();
  EXPECT_EQ(alice.credits(), 200 + 187 - 138);
  EXPECT_EQ(alice.ore(), 0);
  EXPECT_EQ(alice.organics(), 10);
  EXPECT_EQ(alice.turns_left(), 29);
  EXPECT_EQ(game.TurnsLeft, 29);
  EXPECT_EQ(Port().amount(kOre), 85);
  EXPECT_EQ(Port().amount(kOrganics), 190);
  EXPECT_EQ(u.random.left(), 0u);

  ExpectLooks({
      {"<Port>", {}, kUnderline}, {"Docking...", kCyan, kUnderline}, {"One turn deducted", kWhite, {}, 1},
      {"You have [ 200 ] credits and", kGreen}, {"We are <buying>", kGreen}, {"How many holds of <ore>", kGreen},
      {"Agreed", kMagenta}, {"We'll <buy> them", kBrown}, {"Our <final> offer", kBrown}, {"<Your offer?>", kMagenta},
      {"We'll take them!", kWhite}, {"Sold!", kWhite}, {"<credits> and", kGreen},
  });
}

// Organics at 14 a unit, 10 units: the value is 140 and the quote
// round(14 x 1.03 x 10) = 144. An offer of 131 lies between the port's
// walk-away threshold and the value in every round, so the port moves its
// price each round and walks away after the last.
TEST_F(DockingTest, TheDiceSetTheRoundsAndThePriceMovesTowardsEachOffer) {
  // The unit price goes from 14 to 13.73, 13.541 and 13.409 as 131 is repeated, which gives the
  // quotes 144, 141, 139 and 138. The rising tolerance limit ends at 130 in round four, so 131
  // stays just inside it.
  const struct {
    int roll;
    std::vector<std::string> quotes;
  } cases[] = {
      {1, {"We'll <sell> them for [ 144 ] credits.", "Our <final> offer is [ 141 ] credits."}},
      {3,
       {"We'll <sell> them for [ 144 ] credits.", "We'll <sell> them for [ 141 ] credits.",
        "We'll <sell> them for [ 139 ] credits.", "Our <final> offer is [ 138 ] credits."}},
  };
  for (const auto& c : cases) {
    u.kit.pieces.clear();
    NoOre();
    u.kit.Type("10");
    // The loop includes the roll itself, because the rounds number one more than the roll.
    for (int offer = 0; offer <= c.roll; ++offer) u.kit.Type("131");
    Dock({}, {c.roll});
    // Collecting by opening words keeps the order shown, since the final offer is the last quote
    // of a haggle.
    std::vector<std::string> quotes = LinesStarting("We'll <sell>");
    for (const std::string& line : LinesStarting("Our <final>")) quotes.push_back(line);
    EXPECT_EQ(quotes, c.quotes) << c.roll;
    EXPECT_EQ(Count("<Your offer?> 131"), c.roll + 1);
    EXPECT_TRUE(Shows("<Too low>  We'll sell them to local traders.")) << c.roll;
  }
  EXPECT_EQ(u.kit.unread(), 0u);
  // The port traded each load with local traders; Alice kept her money.
  EXPECT_EQ(Port().amount(kOrganics), 180);
  EXPECT_EQ(Alice().credits(), 200);
  EXPECT_EQ(Alice().organics(), 0);
}

TEST_F(DockingTest, JokesAndOffersAboveTheCreditsUseUpNoRound) {
  NoOre();
  // Too long (asked again without a word); more than ten times the value;
  // less than a tenth; "1e9", read as 1; more than Alice has; nothing; then
  // an offer with trailing letters, read as its number.
  Dock({"10", "1234567", "1401", "13", "1e9", "250", "", "145abc"}, {1});

  EXPECT_EQ(Count("We'll <sell> them for [ 144 ] credits."), 1);
  EXPECT_EQ(LinesStarting("Our <final>"), std::vector<std::string>{});
  EXPECT_EQ(Count("That was <pretty funny>, Now make a serious offer."), 4);
  ExpectLooks({{"That was <pretty funny>", kGreen}});
  EXPECT_EQ(Count("  You only have 200 credits!"), 1);
  EXPECT_EQ(LinesStarting("<Your offer?>").size(), 7u);
  EXPECT_TRUE(Shows("Sold!"));
  EXPECT_EQ(Alice().credits(), 55);
  EXPECT_EQ(Alice().organics(), 10);
  EXPECT_EQ(Port().amount(kOrganics), 190);
}

TEST_F(DockingTest, OffersKeepTheirFractions) {
  NoOre();
  // Six characters is the longest offer taken. 140.25 covers the value of 140 and leaves 59.75 of
  // the 200 credits.
  Dock({"10", "140.25"}, {1});
  EXPECT_TRUE(Shows("Sold!"));
  EXPECT_FLOAT_EQ(Alice().credits(), 59.75f);
  EXPECT_TRUE(Shows("You have [ 59.75 ] <credits> and [ 10 ] empty cargo holds."));
}

TEST_F(DockingTest, AnOfferBeyondTheThresholdLosesTheDealButTheStockStillGoes) {
  // Selling 15 ore worth 180: the port walks away above round(12 x 1.12 x 15) = 202.
  Dock({"", "203", "0"}, {1});
  EXPECT_THAT(LinesFrom("<Your offer?> 203"),
              ElementsAre("<Your offer?> 203", "", "<Too high>  We'll buy them from local traders.", "", "",
                          "You have [ 200 ] credits and [ 5 ] empty cargo holds.", "", "",
                          "We are <selling> up to [ 200 ].  You have [ 0 ] in your holds.", "",
                          "How many holds of <organics> do you want to buy [5]? 0", "", "",
                          "You have [ 200 ] <credits> and [ 5 ] empty cargo holds."));
  ExpectLooks({{"<Too high>", kGreen, {}, 1}});
  EXPECT_EQ(Port().amount(kOre), 85);
  EXPECT_EQ(Alice().ore(), 15);
  EXPECT_EQ(Alice().credits(), 200);

  // Buying 10 organics worth 140: the port walks away below round(14 x 0.88 x 10) = 123.
  u.kit.pieces.clear();
  NoOre();
  Dock({"10", "122"}, {1});
  EXPECT_THAT(LinesFrom("<Your offer?> 122"),
              ElementsAre("<Your offer?> 122", "", "", "<Too low>  We'll sell them to local traders.", "", "",
                          "You have [ 200 ] <credits> and [ 20 ] empty cargo holds."));
  EXPECT_EQ(Port().amount(kOrganics), 190);
  EXPECT_EQ(Alice().organics(), 0);
  EXPECT_EQ(Alice().credits(), 200);
}

TEST_F(DockingTest, TheCreditsLimitTheOfferedMostButNotTheQuantity) {
  // 12 free holds, 300 credits, 20 units of equipment on sale at 40 a unit.
  SetGood(kOre, 0, 20, -30);
  SetGood(kOrganics, 0, 20, 0);
  // A percent of 1 keeps the tolerance tiny: 0.4% in the first round.
  SetGood(kEquipment, 20, 1000, 1);
  SetAlice([](PlayerRecord& r) {
    r.set_ore(0);
    r.set_holds(12);
    r.set_credits(300);
  });
  // 12 units are worth 480. The offer of 490 would be enough but exceeds the 300 credits, so it is
  // asked again; 300 is serious, being above 48, yet far too low.
  u.kit.Type({"12", "490", "300"});
  u.random.AddRoll(1);
  PortState state = UpdatePort(game, kPort);
  // Set after UpdatePort, which fills in the state, so that the sums rest on a unit price of
  // exactly 40.
  state.price[kEquipment] = 40;
  bool offer_made = false;
  // Calling the negotiation directly keeps the changed price, since DockAtPort would take a new
  // state of its own.
  EXPECT_EQ(NegotiateCommodity(game, kPort, state, kEquipment, offer_made), std::nullopt);

  EXPECT_TRUE(offer_made);
  EXPECT_TRUE(Shows("How many holds of <equipment> do you want to buy [7]? 12"));
  EXPECT_TRUE(Shows("Agreed, [ 12 ] units."));
  EXPECT_TRUE(Shows("  You only have 300 credits!"));
  // 300 is below the walk-away threshold round(40 x 0.996 x 12) = 478.
  EXPECT_TRUE(Shows("<Too low>  We'll sell them to local traders."));
  EXPECT_EQ(Port().amount(kEquipment), 8);
  EXPECT_EQ(Alice().credits(), 300);
}

TEST_F(DockingTest, TheQuantityQuestion) {
  // Answers of three characters exceed the two allowed, so "1.5" is asked again, whereas ".9" fits
  // and is refused as less than one whole unit.
  const struct {
    const char* typed;
    int asked;   // times the question was shown
    int agreed;  // the quantity agreed; 0: the good is skipped
  } cases[] = {
      {"x", 1, 0},   {"0", 1, 0},   {"-5", 1, 0}, {".9", 1, 0},  // skipped without a word
      {"", 1, 15},                                               // Enter: the most offered
      {"9x", 1, 9},                                              // the number before the letters
      {"123", 2, 0}, {"1.5", 2, 0},                              // too long: asked again (then 0)
  };
  for (const auto& c : cases) {
    u.kit.pieces.clear();
    u.kit.Type(c.typed);
    if (c.asked == 2) u.kit.Type("0");
    if (c.agreed > 0) {
      // A joke, and the call ends at the offer question.
      u.kit.Type("1");
      u.random.AddRoll(1);
      // The offer of 1 is under a tenth of even the smallest value here, 9 x 12 = 108, so the port
      // asks again and finds no more input. By then the agreed quantity has been shown.
      EXPECT_THROW(DockAtPort(game), CallEnded) << c.typed;
      EXPECT_TRUE(Shows("Agreed, [ " + std::to_string(c.agreed) + " ] units.")) << c.typed;
    } else {
      u.kit.Type("0");  // the organics
      Dock({});
      EXPECT_EQ(LinesStarting("Agreed").size(), 0u) << c.typed;
    }
    EXPECT_EQ(LinesStarting("How many holds of <ore> do you want to sell [15]? ").size(),
              static_cast<std::size_t>(c.asked))
        << c.typed;
    EXPECT_EQ(u.kit.unread(), 0u) << c.typed;
  }
  // Neither a skipped good nor a call cut off at the offer moves any goods.
  EXPECT_EQ(Alice().ore(), 15);
  EXPECT_EQ(Port().amount(kOre), 100);
}

// With 40 credits, a quantity of equipment at 33 whose least serious offer
// is above 40 would leave no offer to make: it is refused at the quantity
// question with the credits named, and a smaller one is traded.
TEST_F(DockingTest, AQuantityThatNoOfferCouldPayForIsRefused) {
  NoOre();
  SetGood(kOrganics, 0, 20, 0);
  SetGood(kEquipment, 20, 2, 6);  // full: unit price 33
  SetAlice([](PlayerRecord& r) { r.set_credits(40); });
  EXPECT_EQ(Dock({"20", "13", "1", "35"}, {1}), EntryPoint::Arrive);
  EXPECT_THAT(LinesFrom("How many holds of <equipment> do you want to buy [1]? 20", 7),
              ElementsAre("How many holds of <equipment> do you want to buy [1]? 20", "  You only have 40 credits!", "",
                          "How many holds of <equipment> do you want to buy [1]? 13", "  You only have 40 credits!", "",
                          "How many holds of <equipment> do you want to buy [1]? 1"));
  EXPECT_TRUE(Shows("Sold!"));
  EXPECT_FLOAT_EQ(Alice().credits(), 5);
  EXPECT_EQ(Alice().equipment(), 1);
  EXPECT_EQ(Port().amount(kEquipment), 19);

  // 40 credits pay for a serious offer on twelve units (39.60 and up).
  SetGood(kEquipment, 20, 2, 6);
  SetAlice([](PlayerRecord& r) {
    r.set_credits(40);
    r.set_equipment(0);
  });
  ClearScreen();
  EXPECT_EQ(Dock({"12", "40"}, {1}), EntryPoint::Arrive);
  EXPECT_TRUE(Shows("Agreed, [ 12 ] units."));
  EXPECT_FALSE(Shows("  You only have 40 credits!"));
}

TEST_F(DockingTest, QuantitiesThePortOrTheShipCannotTake) {
  // Each script gives the bad quantity, then 0 to leave that good. The first case needs a 0 before
  // them to pass the ore, and the last two need one after them for the organics.
  const struct {
    const char* what;
    int port_ore, port_organics, alice_ore;
    std::vector<std::string> typed;
    const char* complaint;
  } cases[] = {
      {"more than the free holds", 100, 200, 15, {"0", "6", "0"}, "You don't have enough cargo holds."},
      {"more than the port sells", 100, 3, 0, {"4", "0"}, "They're not selling that many."},
      {"more than the port wants", 3, 200, 15, {"4", "0", "0"}, "They don't want that many."},
      {"more than the holds carry", 100, 200, 5, {"6", "0", "0"}, "You don't have that many in your holds."},
  };
  for (const auto& c : cases) {
    u.kit.pieces.clear();
    SetGood(kOre, c.port_ore, 20, -30);
    SetGood(kOrganics, c.port_organics, 20, 30);
    SetAlice([&](PlayerRecord& r) { r.set_ore(c.alice_ore); });
    for (const std::string& t : c.typed) u.kit.Type(t);
    Dock({});
    const std::vector<std::string> after = LinesFrom(c.complaint);
    ASSERT_GE(after.size(), 3u) << c.what;
    // The complaint is entry 0 and the empty line before the prompt is entry 1, so the repeated
    // question is entry 2.
    EXPECT_TRUE(after[2].starts_with("How many holds of <")) << c.what;  // asked again
    EXPECT_EQ(Count(c.complaint), 1) << c.what;
    EXPECT_EQ(LinesStarting("Agreed").size(), 0u) << c.what;
    EXPECT_EQ(u.kit.unread(), 0u) << c.what;
  }
}

TEST_F(DockingTest, RichCallersAreTaxedBeforeTheNextGood) {
  SetAlice([](PlayerRecord& r) { r.set_credits(80000); });
  // No answers are scripted: the tax check comes before the first quantity question, though after
  // the turn is spent and the report shown.
  EXPECT_EQ(Dock({}), EntryPoint::TaxCheck);
  EXPECT_TRUE(Shows("Equipment. Selling      0        0"));
  EXPECT_EQ(LinesStarting("How many holds").size(), 0u);
  EXPECT_EQ(Alice().turns_left(), 29);
  EXPECT_EQ(Alice().credits(), 80000);  // TaxCheck takes it

  // A sale that lifts the credits past 75,000 leads to the tax before the organics.
  u.kit.pieces.clear();
  SetAlice([](PlayerRecord& r) { r.set_credits(74900); });
  // 180 is exactly the value of 15 ore at 12, so it is taken in the first round. 74900 + 180 =
  // 75080 is then seen when the organics come up.
  EXPECT_EQ(Dock({"", "180"}, {1}), EntryPoint::TaxCheck);
  EXPECT_TRUE(Shows("We'll take them!"));
  EXPECT_EQ(Alice().credits(), 75080);
  EXPECT_EQ(LinesStarting("How many holds of <organics>").size(), 0u);
}

TEST_F(DockingTest, NoTurnsNoPortOrNothingToTrade) {
  // No turns: told before the port is looked at, even where there is none.
  SetAlice([](PlayerRecord& r) { r.set_turns_left(0); });
  for (const int sector : {kPortSector, 11}) {
    u.kit.pieces.clear();
    EnterAs(sector);
    EXPECT_EQ(Dock({}), EntryPoint::Arrive);
    EXPECT_THAT(Lines(), ElementsAre("<Port>", "", "Sorry, but you don't have any turns left."));
  }
  SetAlice([](PlayerRecord& r) { r.set_turns_left(5); });
  u.kit.pieces.clear();
  EXPECT_EQ(Dock({}), EntryPoint::Arrive);
  EXPECT_THAT(Lines(), ElementsAre("<Port>", "", "There are no ports in this sector."));
  EXPECT_EQ(Alice().turns_left(), 5);

  // Nothing to sell, no money to buy: a turn for the report only.
  EnterAs(kPortSector);
  SetAlice([](PlayerRecord& r) {
    r.set_ore(0);
    r.set_credits(10);
  });
  u.kit.pieces.clear();
  EXPECT_EQ(Dock({}), EntryPoint::Arrive);
  EXPECT_THAT(LinesFrom("Equipment. Selling      0        0"),
              ElementsAre("Equipment. Selling      0        0", "",
                          "You don't have anything they want, and they don't have anything you can buy", "", "",
                          "You have [ 10 ] <credits> and [ 20 ] empty cargo holds."));
  ExpectLooks({{"You don't have anything", kBrown, {}, 1}});
  EXPECT_EQ(Alice().turns_left(), 4);
}

TEST_F(DockingTest, GoodsWithoutPercentOrProductivityAreNeverNegotiated) {
  SetGood(kOre, 100, 20, 0);       // not traded
  SetGood(kOrganics, 200, 0, 30);  // no productivity: not traded either
  SetGood(kEquipment, 50, 0, -30);
  // With 5 units aboard and a demand of 50, a port that bought equipment would have to ask, so the
  // silence shows that it is not traded.
  SetAlice([](PlayerRecord& r) { r.set_equipment(5); });
  EXPECT_EQ(Dock({}), EntryPoint::Arrive);
  EXPECT_TRUE(Shows("Ore....... Selling    100       15"));
  EXPECT_TRUE(Shows("Organics.. Selling    200        0"));
  EXPECT_TRUE(Shows("Equipment. Selling     50        5"));
  EXPECT_TRUE(Shows("You don't have anything they want, and they don't have anything you can buy"));
  EXPECT_EQ(LinesStarting("How many holds").size(), 0u);
  EXPECT_EQ(Port().amount(kOrganics), 200);
}

TEST_F(DockingTest, TheStockRegeneratesAtDocking) {
  // Three days at 20 units a day add 60 to the 50 ore, giving 110; the organics, already at 200,
  // gain nothing.
  data.UpdatePort(kPort, [&](PortRecord& r) { r.set_last_update_day(game.Today - 3); });
  SetGood(kOre, 50, 20, -30);
  Dock({"0", "0"});
  EXPECT_TRUE(Shows("Ore....... Buying     110       15"));
  EXPECT_TRUE(Shows("Organics.. Selling    200        0"));
  EXPECT_EQ(Port().amount(kOre), 110);
  EXPECT_EQ(Port().last_update_day(), game.Today);
}

// Another node changes the records while Alice answers: every deal is
// computed from the records as stored when it is struck, and refused when
// they no longer allow it.
TEST_F(DockingTest, DealsAreStruckOnTheRecordsAsStoredThen) {
  // These helpers build the change another node makes; it runs later, while the offer is awaited.
  const auto port_ore = [](int n) {
    return [n](DataFile& d) { d.UpdatePort(kPort, [n](PortRecord& r) { r.set_amount(kOre, n); }); };
  };
  const auto port_organics = [](int n) {
    return [n](DataFile& d) { d.UpdatePort(kPort, [n](PortRecord& r) { r.set_amount(kOrganics, n); }); };
  };
  const auto alice = [](std::function<void(PlayerRecord&)> change) {
    return [change](DataFile& d) { d.UpdatePlayer(kAlice, change); };
  };
  // The expected values follow from the changed records: the ore demand of 70 less 15 is 55, and
  // 1200 credits plus 180 are 1380. Where the deal is refused, they show the other node's change
  // and nothing else. A trailing "0" declines the organics after an ore deal.
  const struct {
    const char* what;
    int ore_before;
    std::vector<std::string> typed, typed_after;  // the change comes between them
    std::function<void(DataFile&)> meanwhile;
    const char* outcome;
    float credits;
    int ore, organics, port_ore, port_organics;
  } cases[] = {
      {"Bob sold the port 30 ore", 15, {""}, {"180", "0"}, port_ore(70), "We'll take them!", 380, 0, 0, 55, 200},
      {"a team mate gave Alice 1000 credits",
       15,
       {""},
       {"180", "0"},
       alice([](PlayerRecord& r) { r.set_credits(r.credits() + 1000); }),
       "We'll take them!",
       1380,
       0,
       0,
       85,
       200},
      {"the port sold all but 4 organics",
       0,
       {"10"},
       {"140"},
       port_organics(4),
       "They're not selling that many.",
       200,
       0,
       0,
       100,
       4},
      {"the port's demand fell to 10 ore",
       15,
       {""},
       {"180", "0"},
       port_ore(10),
       "They don't want that many.",
       200,
       15,
       0,
       10,
       200},
      {"Alice spent her credits",
       0,
       {"10"},
       {"140"},
       alice([](PlayerRecord& r) { r.set_credits(100); }),
       "  You only have 100 credits!",
       100,
       0,
       0,
       100,
       200},
      {"her holds filled",
       0,
       {"10"},
       {"140"},
       alice([](PlayerRecord& r) { r.set_equipment(15); }),
       "You don't have enough cargo holds.",
       200,
       0,
       0,
       100,
       200},
      {"her ore went",
       15,
       {""},
       {"180", "0"},
       alice([](PlayerRecord& r) { r.set_ore(10); }),
       "You don't have that many in your holds.",
       200,
       10,
       0,
       100,
       200},
  };
  for (const auto& c : cases) {
    // Each case starts from the same goods and ship, because the one before may have traded or
    // altered them.
    SetGood(kOre, 100, 20, -30);
    SetGood(kOrganics, 200, 20, 30);
    SetAlice([&](PlayerRecord& r) {
      r.set_credits(200);
      r.set_ore(c.ore_before);
      r.set_organics(0);
      r.set_equipment(0);
    });
    u.kit.pieces.clear();
    for (const std::string& t : c.typed) u.kit.Type(t);
    // The change falls after the quantity passed its first check and before the offer, so the
    // second check in StrikeDeal has to catch it. Even Alice's 140 passes the offer question,
    // which still goes by the 200 credits read earlier.
    u.kit.Meanwhile([&] { c.meanwhile(data); });
    for (const std::string& t : c.typed_after) u.kit.Type(t);
    u.random.AddRoll(1);
    EXPECT_EQ(Dock({}), EntryPoint::Arrive) << c.what;
    EXPECT_TRUE(Shows(c.outcome)) << c.what;
    EXPECT_EQ(u.kit.unread(), 0u) << c.what;
    EXPECT_FLOAT_EQ(Alice().credits(), c.credits) << c.what;
    EXPECT_EQ(Alice().ore(), c.ore) << c.what;
    EXPECT_EQ(Alice().organics(), c.organics) << c.what;
    EXPECT_EQ(Port().amount(kOre), c.port_ore) << c.what;
    EXPECT_EQ(Port().amount(kOrganics), c.port_organics) << c.what;
  }
}

// Alice's ship is destroyed on another node while she types her offer: the
// deal is not struck into the dead ship, the port's stock stays, and the
// visit ends at Arrive (which tells her and ends the call).
TEST_F(DockingTest, AShipDestroyedMeanwhileStrikesNoDeal) {
  const struct {
    const char* what;
    int ore;             // carried
    std::string amount;  // at the quantity question
    std::string offer;   // a deal at the port's price
    const char* deal;
  } cases[] = {
      {"selling ore", 15, "", "180", "We'll take them!"},
      {"buying organics", 0, "10", "140", "Sold!"},
  };
  for (const auto& c : cases) {
    SetGood(kOre, 100, 20, -30);
    SetGood(kOrganics, 200, 20, 30);
    InitialiseShip(game, game.Today, kAlice);
    PutShip(game, kAlice, kPortSector);
    SetAlice([&](PlayerRecord& r) { r.set_ore(c.ore); });
    u.kit.pieces.clear();
    u.kit.Type(c.amount);
    u.kit.Meanwhile([] {
      Node other;
      KillPlayer(other.game, 1, kAlice, kBob);
    });
    u.kit.Type(c.offer);
    u.random.AddRoll(1);

    EXPECT_EQ(DockAtPort(game), EntryPoint::Arrive) << c.what;

    EXPECT_EQ(u.kit.unread(), 0u) << c.what;
    EXPECT_FALSE(Shows(c.deal)) << c.what;
    EXPECT_EQ(Lines().back(), "<Your offer?> " + c.offer) << c.what;
    EXPECT_FLOAT_EQ(Alice().credits(), 200) << c.what;
    EXPECT_EQ(Alice().ore(), c.ore) << c.what;
    EXPECT_EQ(Alice().organics(), 0) << c.what;
    EXPECT_EQ(Port().amount(kOre), 100) << c.what;
    EXPECT_EQ(Port().amount(kOrganics), 200) << c.what;
  }
}

TEST_F(DockingTest, ACallEndedAtTheOfferLeavesTheDealUnmade) {
  // Enter agrees to all 15 ore, and the input ends at the offer.
  u.kit.Type("");
  u.random.AddRoll(1);
  EXPECT_THROW(DockAtPort(game), CallEnded);
  EXPECT_EQ(Alice().ore(), 15);
  EXPECT_EQ(Alice().credits(), 200);
  // The turn stays spent, since it was stored before the haggling began.
  EXPECT_EQ(Alice().turns_left(), 29);
  // The walk-away that would lower the demand is not reached when the call ends.
  EXPECT_EQ(Port().amount(kOre), 100);
}

}  // namespace
}  // namespace dh::testing
