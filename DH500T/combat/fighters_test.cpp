#include "DH500T/combat/combat_fixture.h"
#include "DH500T/session/entry.h"

namespace dh::testing {
namespace {

using ::testing::ElementsAre;

class FightersTest : public CombatTest {
 protected:
  void SetUp() override { EnterAs(10); }
  // Runs the F command with one typed answer.
  void Station(const std::string& answer) {
    u.kit.Type(answer);
    EXPECT_EQ(DropTakeFighters(game), EntryPoint::CommandLoop);
  }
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
  EXPECT_EQ(EffectOf("<Drop/Take Fighters>"), 4);
  EXPECT_EQ(ColorOf("How many fighters"), 6);
  EXPECT_EQ(ColorOf("Done."), 5);
  Expect(15, 5, kAlice);
  EXPECT_EQ(Alice().turns_left(), 30);
}

TEST_F(FightersTest, ZeroOrAWordTakesEveryStationedFighterBack) {
  for (const char* answer : {"0", "none"}) {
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
  Station("2.7");
  Expect(18, 2, kAlice);
}

TEST_F(FightersTest, AnswersThatChangeNothing) {
  Guard(10, 5, kAlice);
  SetPlayer(kAlice, [](PlayerRecord& r) { r.set_fighters(15); });
  for (const char* answer : {"", "-1", "-0.5", "12345", "26"}) Station(answer);

  EXPECT_EQ(Count("You don't have that many ships available"), 1);
  EXPECT_EQ(u.kit.Find("Done."), nullptr);
  Expect(15, 5, kAlice);
}

TEST_F(FightersTest, AFleetAbove9999IsRefused) {
  Guard(10, 20, kAlice);
  SetPlayer(kAlice, [](PlayerRecord& r) { r.set_fighters(9990); });
  Station("5");

  EXPECT_TRUE(Shows("Too many ships in your fleet!  You are limited to 9999"));
  Expect(9990, 20, kAlice);

  Station("11");
  Expect(9999, 11, kAlice);
}

TEST_F(FightersTest, LargeFleetAndGarrisonNeverWrap) {
  Guard(10, 32000, kAlice);
  SetPlayer(kAlice, [](PlayerRecord& r) { r.set_fighters(32000); });
  Station("9999");

  EXPECT_TRUE(Shows("Too many ships in your fleet!  You are limited to 9999"));
  Expect(32000, 32000, kAlice);
}

TEST_F(FightersTest, NoFightersInTheUnion) {
  EnterAs(7);
  EXPECT_EQ(DropTakeFighters(game), EntryPoint::CommandLoop);
  EXPECT_THAT(Lines(), ElementsAre("<Drop/Take Fighters>", "", "You can't leave fighters in the Union (sectors 1-7)"));
  EXPECT_EQ(ColorOf("You can't leave"), 2);
  EXPECT_EQ(Sector(7).fighters(), 0);

  EnterAs(8);
  Station("1");
  EXPECT_EQ(Sector(8).fighters(), 1);
  EXPECT_EQ(Sector(8).fighter_owner(), kAlice);
}

TEST_F(FightersTest, OthersFightersBlockTheCommand) {
  for (int owner : {kBob, -1}) {
    Guard(10, 4, owner);
    EXPECT_EQ(DropTakeFighters(game), EntryPoint::CommandLoop);
    Expect(20, 4, owner);
  }
  EXPECT_EQ(Count("There are already fighters in this sector!"), 2);
  EXPECT_EQ(u.kit.unread(), 0u);
}

}  // namespace
}  // namespace dh::testing
