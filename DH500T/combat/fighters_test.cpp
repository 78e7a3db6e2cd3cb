/*
 * Drives DropTakeFighters with typed answers and compares the screen and the stored records. Most
 * tests set Alice's fleet and the garrison of sector 10, run the command through Station and check
 * both records with Expect. The last one changes those records from a second node while the
 * question is open.
 */
#include "DH500T/combat/combat.h"
#include "DH500T/combat/combat_fixture.h"

namespace dh::testing {
namespace {

using ::testing::ElementsAre;

class FightersTest : public CombatTest {
 protected:
  // The tests count on Alice starting here with 20 fighters aboard.
  void SetUp() override { EnterAs(10); }
  // Runs the F command with one typed answer.
  void Station(const std::string& answer) {
    u.kit.Type(answer);
    EXPECT_EQ(DropTakeFighters(game), EntryPoint::CommandLoop);
  }
  // Looks at sector 10 only, so the tests that move Alice elsewhere read their sector themselves.
  void Expect(int aboard, int stationed, int owner) {
    EXPECT_EQ(Alice().fighters(), aboard);
    EXPECT_EQ(Sector(10).fighters(), stationed);
    EXPECT_EQ(Sector(10).fighter_owner(), owner);
  }
};

TEST_F(FightersTest, StationsPartOfTheFleet) {
  Station("5");

  EXPECT_THAT(Lines(), ElementsAre("<Drop/Take Fighters>", "", "You have [ 20 ] fighters available.",
                                   "How many fighters do you want defending this sector? 5", "",
                                   "Done.  You have [ 15 ] fighters in your fleet."));
  ExpectLooks({{"<Drop/Take Fighters>", {}, 4}, {"How many fighters", 6}, {"Done.", 5}});
  Expect(15, 5, kAlice);
  EXPECT_EQ(Alice().turns_left(), 30);
}

// A word counts as 0 here, unlike the empty answer, which changes nothing.
TEST_F(FightersTest, ZeroOrAWordTakesEveryStationedFighterBack) {
  for (const char* answer : {"0", "none"}) {
    // Restored on each pass, so that both answers start from 15 aboard and 5 stationed.
    Guard(10, 5, kAlice);
    SetPlayer(kAlice, [](PlayerRecord& r) { r.set_fighters(15); });
    Station(answer);
    Expect(20, 0, 0);
  }
  EXPECT_EQ(Count("You have [ 20 ] fighters available."), 2);
}

TEST_F(FightersTest, TheNumberIsPooledWithTheGarrisonAndCutToAWhole) {
  Guard(10, 5, kAlice);
  SetPlayer(kAlice, [](PlayerRecord& r) { r.set_fighters(15); });
  // Cut to 2, this leaves 15 - 2 + 5 = 18 aboard; rounding to 3 would leave 17.
  Station("2.7");
  Expect(18, 2, kAlice);
}

TEST_F(FightersTest, AnswersThatChangeNothing) {
  Guard(10, 5, kAlice);
  SetPlayer(kAlice, [](PlayerRecord& r) { r.set_fighters(15); });
  // Only 26 gets as far as the pooling, where 15 - 26 + 5 is below 0, hence the single refusal
  // counted below. The -0.5 must be turned down before it is cut to a whole, or it would become 0
  // and empty the garrison.
  for (const char* answer : {"", "-1", "-0.5", "12345", "26"}) Station(answer);

  EXPECT_EQ(Count("You don't have that many ships available"), 1);
  EXPECT_EQ(u.kit.Find("Done."), nullptr);
  Expect(15, 5, kAlice);
}

TEST_F(FightersTest, AFleetAbove9999IsRefused) {
  Guard(10, 20, kAlice);
  SetPlayer(kAlice, [](PlayerRecord& r) { r.set_fighters(9990); });
  // 9990 - 5 + 20 = 10005 is over the limit, while the 11 typed later gives exactly 9999, which is
  // allowed.
  Station("5");

  EXPECT_TRUE(Shows("Too many ships in your fleet!  You are limited to 9999"));
  Expect(9990, 20, kAlice);

  Station("11");
  Expect(9999, 11, kAlice);
}

TEST_F(FightersTest, LargeFleetAndGarrisonNeverWrap) {
  Guard(10, 32000, kAlice);
  SetPlayer(kAlice, [](PlayerRecord& r) { r.set_fighters(32000); });
  // The pool is 32000 - 9999 + 32000 = 54001, more than a signed 16-bit number holds; wrapped, it
  // would turn negative and bring the wrong refusal.
  Station("9999");

  EXPECT_TRUE(Shows("Too many ships in your fleet!  You are limited to 9999"));
  Expect(32000, 32000, kAlice);
}

TEST_F(FightersTest, NoFightersInTheUnion) {
  // Sector 7 is the last of the Union and 8 the first outside it, so the two halves test both
  // sides of the border.
  EnterAs(7);
  EXPECT_EQ(DropTakeFighters(game), EntryPoint::CommandLoop);
  EXPECT_THAT(Lines(), ElementsAre("<Drop/Take Fighters>", "", "You can't leave fighters in the Union (sectors 1-7)"));
  ExpectLooks({{"You can't leave", 2}});
  EXPECT_EQ(Sector(7).fighters(), 0);

  EnterAs(8);
  Station("1");
  EXPECT_EQ(Sector(8).fighters(), 1);
  EXPECT_EQ(Sector(8).fighter_owner(), kAlice);
}

TEST_F(FightersTest, OthersFightersBlockTheCommand) {
  // The Cabal's -1 must block as another player does. No answer is typed, since the refusal comes
  // before the question.
  for (int owner : {kBob, -1}) {
    Guard(10, 4, owner);
    EXPECT_EQ(DropTakeFighters(game), EntryPoint::CommandLoop);
    Expect(20, 4, owner);
  }
  EXPECT_EQ(Count("There are already fighters in this sector!"), 2);
  EXPECT_EQ(u.kit.unread(), 0u);
}

// Another node changes the garrison or the ship while the caller is asked:
// the answer is applied to the records as stored then, or refused.
TEST_F(FightersTest, ChangesMadeWhileTheCallerChoosesAreKept) {
  // In the first case 20 fighters are shown as available, but 10 - 0 + 4 = 14 come aboard, because
  // the six lost meanwhile must not return. In the third, 10 would have been covered by the 20
  // shown but not by the 5 left.
  const struct {
    const char* what;
    int garrison_before, garrison_meanwhile, owner_meanwhile, aboard_meanwhile;
    const char* typed;
    const char* refusal;  // nullptr: done
    int aboard_after, garrison_after, owner_after;
  } cases[] = {
      {"a strike cut the garrison from 10 to 4; all taken back", 10, 4, kAlice, 10, "0", nullptr, 14, 0, 0},
      {"Bob stationed 3 here meanwhile", 0, 3, kBob, 20, "5", "There are already fighters in this sector!", 20, 3,
       kBob},
      {"Alice lost 15 aboard meanwhile", 0, 0, 0, 5, "10", "You don't have that many ships available", 5, 0, 0},
  };
  for (const auto& c : cases) {
    // Drops the output of the case before, so that its messages can't satisfy this one's check.
    u.kit.pieces.clear();
    Guard(10, c.garrison_before, c.garrison_before > 0 ? kAlice : 0);
    SetPlayer(kAlice, [&](PlayerRecord& r) { r.set_fighters(c.garrison_before > 0 ? 10 : 20); });
    // Set up before Station types the answer, so the change lands between the first reads and the
    // update.
    u.kit.Meanwhile([&] {
      Node other;
      other.game.Data().UpdateSector(10, [&](SectorRecord& r) {
        r.set_fighters(c.garrison_meanwhile);
        r.set_fighter_owner(c.owner_meanwhile);
      });
      other.game.Data().UpdatePlayer(kAlice, [&](PlayerRecord& r) { r.set_fighters(c.aboard_meanwhile); });
    });
    Station(c.typed);
    EXPECT_EQ(Shows(c.refusal == nullptr ? "Done.  You have [ 14 ] fighters in your fleet." : c.refusal), true)
        << c.what;
    // For a refused answer these are the other node's values, which must stand untouched.
    Expect(c.aboard_after, c.garrison_after, c.owner_after);
  }
}

}  // namespace
}  // namespace dh::testing
