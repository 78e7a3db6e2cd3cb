/*
 * Plays whole visits to the Sol store from queued answers, then checks the lines shown and the
 * record stored. The answers are consumed in the store's order: holds, fighters, turns, ground
 * troops. The holds question is skipped at exactly 50 holds and the troops question at one quark
 * or none, and a refused answer needs another after it, so a list has to match the state set up
 * before the visit. Changes queued between answers stand for other nodes writing to the same
 * record while a question is open.
 */
#include <cmath>

#include "DH500T/ports/ports_fixture.h"
#include "DH2SUB/ships.h"
#include "store/num.h"

namespace dh::testing {
namespace {

using ::testing::ElementsAre;

// Alice docks at Sol with 10,000 credits, 20 holds, 20 fighters, 9 quarks.
class SolStoreTest : public PortsTest {
 protected:
  SolStoreTest() {
    SetAlice([](PlayerRecord& r) {
      r.set_credits(10000);
      r.set_quarks(9);
    });
    // The base fixture leaves her in sector 10, where docking would lead to the haggle; the store
    // opens only in sector 1.
    EnterAs(1);
  }
  // Docks at Sol with these answers; the store ends at Arrive.
  void Visit(std::initializer_list<std::string> answers) {
    EXPECT_EQ(Dock(answers), EntryPoint::Arrive);
    // An answer left over means that a question expected by the test was not asked, or was settled
    // sooner than expected.
    EXPECT_EQ(u.kit.unread(), 0u);
  }
  // Taken from the game's day, so the expected amounts are worked out from these prices instead of
  // being written as fixed numbers.
  const SolPriceList price = SolPrices(game.Today);
  // The fighter question with its default.
  std::string FightersQuestion(float credits) const {
    // The default is rounded down as in the store, and `credits` has to be what is left after the
    // holds were paid for.
    return "How many fighters do you want to buy? [" + Num(std::floor(credits / price.fighter)) + " ] ";
  }
};

// One purchase of each kind, none refused. The 4 turns cost 4 * 300 = 1200 credits, and the 4
// troops cost 4 * 2 = 8 of the 9 quarks.
TEST_F(SolStoreTest, BuysHoldsFightersTurnsAndTroops) {
  Visit({"2", "3", "4", "4"});

  const float after_holds = 10000 - 2 * price.hold;
  const float after_fighters = after_holds - 3 * price.fighter;
  // The store shows quarks, not credits, after the turns are bought, so the 1200 credits are
  // checked in the record alone.
  EXPECT_THAT(LinesFrom("One turn deducted"),
              ElementsAre("One turn deducted", "", "", "Commerce report for <Sol:> (12-22-2026) 10:00:00", "", "",
                          "  Cargo holds  : [" + Num(price.hold) + " ] credits/hold", "",
                          "  Fighters     : [" + Num(price.fighter) + " ] credits/fighter", "",
                          "  Turns        : [ 300 ] credits each.", "", "  Ground Troops: [  2  ] Quarks each.", "", "",
                          "You have [ 10000 ] credits.", "", "How many holds do you want to buy [0]? 2", "", "",
                          "You have" + Num(after_holds) + " credits.", "", FightersQuestion(after_holds) + "3", "", "",
                          "You have [" + Num(after_fighters) + " ] credits.", "",
                          "How many turns do you want to buy [0]? 4", "", "", "You have [ 9 ] quarks.", "",
                          "How many ground troops do you want to buy?  [0] 4", "", "You have [ 1 ] Quarks.", ""));
  const PlayerRecord alice = Alice();
  EXPECT_EQ(alice.holds(), 22);
  EXPECT_EQ(alice.fighters(), 23);
  EXPECT_EQ(alice.turns_left(), 33);  // one taken for docking, four bought
  EXPECT_EQ(game.TurnsLeft, 33);
  EXPECT_EQ(alice.ground_troops(), 4);
  EXPECT_EQ(alice.quarks(), 1);
  EXPECT_FLOAT_EQ(alice.credits(), after_fighters - 1200);
  ExpectLooks({
      {"  Cargo holds", kGreen}, {"You have [ 10000 ] credits.", kMagenta}, {"How many holds", kGreen},
      {"How many ground troops", kGreen}, {"You have [ 1 ] Quarks.", kMagenta},
  });
}

// Enter counts as 0 for holds, turns and troops, but at the fighters it takes the default, the
// most that the stored credits pay for. The turns drop from 30 to 29 for docking.
TEST_F(SolStoreTest, EmptyAnswersBuyNothingButTheFightersCreditsAllow) {
  Visit({"", "", "", ""});
  const int most = static_cast<int>(std::floor(10000 / price.fighter));
  EXPECT_EQ(Alice().holds(), 20);
  EXPECT_EQ(Alice().fighters(), 20 + most);
  EXPECT_EQ(Alice().turns_left(), 29);
  EXPECT_EQ(Alice().ground_troops(), 0);
  EXPECT_FLOAT_EQ(Alice().credits(), 10000 - most * price.fighter);
}

TEST_F(SolStoreTest, AtMostFiftyHolds) {
  SetAlice([](PlayerRecord& r) { r.set_holds(50); });
  // Three answers are enough, for fighters, turns and troops, as the holds question is left out at
  // exactly 50.
  Visit({"0", "0", "0"});
  EXPECT_EQ(LinesStarting("How many holds").size(), 0u);

  u.kit.pieces.clear();
  SetAlice([](PlayerRecord& r) { r.set_holds(49); });
  // 49 + 2 = 51 is refused and the question comes again; 49 + 1 = 50 just fits.
  Visit({"2", "1", "0", "0", "0"});
  EXPECT_THAT(
      LinesFrom("How many holds do you want to buy [0]? 2"),
      ElementsAre("How many holds do you want to buy [0]? 2", "", "You are limited to [50] cargo holds.", "",
                  "How many holds do you want to buy [0]? 1", "", "",
                  "You have" + Num(10000 - price.hold) + " credits.", "", FightersQuestion(10000 - price.hold) + "0",
                  "", "", "You have [" + Num(10000 - price.hold) + " ] credits.", "",
                  "How many turns do you want to buy [0]? 0", "", "", "You have [ 9 ] quarks.", "",
                  "How many ground troops do you want to buy?  [0] 0", "", "You have [ 9 ] Quarks.", ""));
  ExpectLooks({{"You are limited", kGreen}});
  EXPECT_EQ(Alice().holds(), 50);
}

TEST_F(SolStoreTest, EnterAtTheFightersPastTheLimitAsksAgain) {
  SetAlice([](PlayerRecord& r) {
    r.set_holds(50);
    r.set_fighters(9990);
  });
  // The holds question is skipped, so the first four answers go to the fighters. Enter asks for
  // all she can pay for, which passes 9999 both times; 9990 + 10 is one too many, and 9990 + 9
  // lands on the limit.
  Visit({"", "", "10", "9", "0", "0"});
  EXPECT_EQ(Count("Your fleet is limited to 9999 fighters."), 3);
  EXPECT_EQ(Alice().fighters(), 9999);
  EXPECT_FLOAT_EQ(Alice().credits(), 10000 - 9 * price.fighter);
}

// A troop costs 2 quarks, so with 0 or 1 there is nothing to buy and the question is left out.
TEST_F(SolStoreTest, GroundTroopsOnlyForMoreThanOneQuark) {
  for (const int quarks : {0, 1}) {
    u.kit.pieces.clear();
    SetAlice([&](PlayerRecord& r) { r.set_quarks(quarks); });
    Visit({"0", "0", "0"});
    EXPECT_EQ(LinesStarting("How many ground troops").size(), 0u) << quarks;
    EXPECT_TRUE(Shows("You have [ " + std::to_string(quarks) + " ] quarks.")) << quarks;
  }
  u.kit.pieces.clear();
  SetAlice([](PlayerRecord& r) { r.set_quarks(7); });
  // With 7 quarks, 4 troops would cost 8 and are refused; the most is 7 / 2 rounded down, 3, which
  // leaves 1 quark.
  Visit({"0", "0", "0", "4", "3"});
  EXPECT_EQ(Count("You don't have enough Quarks.  The most you can buy is 3."), 1);
  EXPECT_EQ(Alice().quarks(), 1);
  EXPECT_EQ(Alice().ground_troops(), 3);
}

TEST_F(SolStoreTest, TooDearAnswersNameTheMostAndAskAgain) {
  SetAlice([](PlayerRecord& r) { r.set_credits(1000); });
  // Holds: too long, negative (both asked again without a word), too many.
  Visit({"12345", "-1", "3", "0", "20", "0", "4", "3", "0"});
  // Four askings: two answers that break the number rules, one refused for its cost, and the 0
  // that ends it.
  EXPECT_EQ(LinesStarting("How many holds").size(), 4u);
  EXPECT_EQ(Count("You don't have enough money.  The maximum amount you can buy is" +
                  Num(std::floor(1000 / price.hold)) + "."),
            1);
  EXPECT_EQ(
      Count("You don't have enough money.  The most you can buy is" + Num(std::floor(1000 / price.fighter)) + "."), 1);
  // 4 turns cost 1200 of her 1000 credits; 3 cost 900 and leave the 100 checked below.
  EXPECT_EQ(Count("You don't have enough money.  The most you can buy is 3."), 1);
  EXPECT_EQ(Alice().turns_left(), 32);
  EXPECT_EQ(Alice().credits(), 100);
  EXPECT_EQ(Alice().holds(), 20);
}

// Answers that the store's limits would refuse for ever, and counts that
// would pass a 16-bit field.
TEST_F(SolStoreTest, NoneIsAlwaysAcceptedAndNoCountWraps) {
  // At 51 holds the question is still asked, since only exactly 50 skips it. A 0 is accepted
  // before the limits are looked at, which lets a ship already past them get on to the next
  // question.
  SetAlice([](PlayerRecord& r) {
    r.set_holds(51);
    r.set_fighters(10000);
    r.set_turns_left(32761);  // 32760 after docking
    r.set_ground_troops(32766);
    r.set_quarks(10);
  });
  // Both refused amounts are within her means: 10 turns cost 3000 credits but only 32767 - 32760 =
  // 7 fit, and 3 troops cost 6 quarks but only one fits.
  Visit({"1", "0", "1", "0", "10", "7", "3", "1"});
  EXPECT_EQ(Count("You are limited to [50] cargo holds."), 1);
  EXPECT_EQ(Count("Your fleet is limited to 9999 fighters."), 1);
  // Turns and troops are refused at the limit of their counts, not for want of money.
  EXPECT_EQ(Count("You are limited to [32767] turns.  The most you can buy is 7."), 1);
  EXPECT_EQ(Count("You are limited to [32767] ground troops.  The most you can buy is 1."), 1);
  EXPECT_EQ(Count("You don't have enough money.  The most you can buy is 7."), 0);
  const PlayerRecord alice = Alice();
  EXPECT_EQ(alice.holds(), 51);
  EXPECT_EQ(alice.fighters(), 10000);
  EXPECT_EQ(alice.turns_left(), 32767);
  EXPECT_EQ(alice.ground_troops(), 32767);
  EXPECT_EQ(alice.quarks(), 8);
  EXPECT_EQ(alice.credits(), 10000 - 7 * 300);
}

// Another node changes Alice's record between two questions: each purchase
// is made from the record as stored when it is answered.
// Alice's ship is destroyed on another node while she answers a question
// of the store: nothing is bought into the dead ship, and the store ends at
// Arrive (which tells her and ends the call).
TEST_F(SolStoreTest, AShipDestroyedMeanwhileBuysNothing) {
  // `at` is the question during which the ship is lost. The ship is set up anew for each round, as
  // the round before destroyed it.
  for (std::size_t at = 0; at < 4; ++at) {
    InitialiseShip(game, game.Today, kAlice);
    PutShip(game, kAlice, 1);
    SetAlice([](PlayerRecord& r) {
      r.set_credits(10000);
      r.set_quarks(9);
    });
    const PlayerRecord before = Alice();
    u.kit.pieces.clear();
    const std::string answers[] = {"2", "3", "4", "4"};
    for (std::size_t i = 0; i <= at; ++i) {
      if (i == at) {
        // Queued just ahead of answer `at`, so the question is already open when the ship goes and
        // the purchase finds it gone.
        u.kit.Meanwhile([] {
          Node other;
          KillPlayer(other.game, 1, kAlice, kBob);
        });
      }
      u.kit.Type(answers[i]);
    }
    Visit({});
    // What was bought before the loss stays bought and paid for; only the open question and those
    // after it change nothing.
    EXPECT_FLOAT_EQ(Alice().credits(), at == 0 ? 10000 : 10000 - 2 * price.hold - (at > 1 ? 3 * price.fighter : 0) -
                                                             (at > 2 ? 4 * 300 : 0))
        << at;
    EXPECT_EQ(Alice().holds(), before.holds() + (at > 0 ? 2 : 0)) << at;
    EXPECT_EQ(Alice().fighters(), before.fighters() + (at > 1 ? 3 : 0)) << at;
    EXPECT_EQ(Alice().turns_left(), before.turns_left() - 1 + (at > 2 ? 4 : 0)) << at;
    EXPECT_EQ(Alice().ground_troops(), before.ground_troops()) << at;
    EXPECT_EQ(Alice().quarks(), 9) << at;
  }
}

TEST_F(SolStoreTest, PurchasesUseTheRecordAsStoredThen) {
  // 600 credits replace the 10,000 shown when the store opened, so 2 holds are refused and 1 is
  // the most; that holds while a hold costs more than 300 and no more than 600.
  u.kit.Meanwhile([&] { SetAlice([](PlayerRecord& r) { r.set_credits(600); }); });
  u.kit.Type({"2", "1", "0"});
  // The 3000 credits added here pay for exactly 10 turns, which the credits last shown could not.
  u.kit.Meanwhile([&] { SetAlice([](PlayerRecord& r) { r.set_credits(r.credits() + 3000); }); });
  u.kit.Type("10");
  // The troops question opens with 9 quarks stored, but the answer 3 is tried against 4: it would
  // cost 6, so the most is 2, which uses them up.
  u.kit.Meanwhile([&] { SetAlice([](PlayerRecord& r) { r.set_quarks(4); }); });
  Visit({"3", "2"});

  EXPECT_EQ(Count("You don't have enough money.  The maximum amount you can buy is 1."), 1);
  EXPECT_EQ(Count("You don't have enough Quarks.  The most you can buy is 2."), 1);
  const PlayerRecord alice = Alice();
  EXPECT_EQ(alice.holds(), 21);
  EXPECT_EQ(alice.turns_left(), 39);
  EXPECT_FLOAT_EQ(alice.credits(), 600 - price.hold + 3000 - 3000);
  EXPECT_EQ(alice.quarks(), 0);
  EXPECT_EQ(alice.ground_troops(), 2);
}

}  // namespace
}  // namespace dh::testing
