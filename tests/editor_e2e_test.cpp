// The sysop editor in whole calls: the sysop at the local console edits
// records that the next calls see, and edits a caller's record while that
// caller plays on another node.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "store/test_dir.h"
#include "tests/door_run.h"

namespace dh::e2e {
namespace {

using ::testing::Contains;
using ::testing::HasSubstr;

constexpr int kSam = 3;  // the sysop's own player, after Alice
// Alpha Centauri, port 2 in sector 3 beside Sol, sells organics at 17 on its
// first visit.
constexpr int kAlphaCentauri = 2;
// The sysop's log-on keys: the console shows the colour title screen, which
// waits for a key after the banner's.
constexpr const char* kSysopNewPlayer = "  n\n";
constexpr const char* kSysopKnown = "   ";

class EditorE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    // A local console shows the colour title screen.
    PutFile(dir.path() / "DHANSI.DAT", "Drifthaul\r\n");
    Call alice;
    alice.keys = std::string(kNewPlayer) + "QY";
    ASSERT_EQ(dir.Play(alice).status, 0);
  }
  static Call Sysop(const std::string& keys) {
    Call call;
    call.options = {"--local"};
    call.caller = "Sam Sysop";
    call.keys = keys;
    return call;
  }
  // The number of ships whose cells the sector's list holds for player p.
  int Listed(int s, int p) {
    int found = 0;
    for (int cell = dir.Sector(s).occupants(), steps = 0; cell != 0 && steps < 100; ++steps) {
      const PlayerRecord c = dir.Player(cell);
      if (c.occupant_player() == p) ++found;
      cell = c.occupant_next();
    }
    return found;
  }

  GameDir dir;
};

TEST_F(EditorE2e, TheSysopEditsAPlayerASectorAndAPortAtTheConsole) {
  const Outcome run = dir.Play(Sysop(std::string(kSysopNewPlayer) + "EY" +
                                     "u\n2\nK\n777\nE\n9\n\n\n" +    // Alice: credits, then sector 9
                                     "S\n9\nH\n50\nAlice\n\n\n\n" +  // 50 of her fighters guard it
                                     "p\nAlpha\n\nC\n123\n\n\n" +     // Alpha Centauri wants 123 ore
                                     "T\n" + kSysopKnown + "QY"));
  ASSERT_EQ(run.status, 0) << run.err;
  const auto lines = run.Lines();
  EXPECT_TRUE(InOrder(lines, {"<DH Editor>", "[ Running Drifthaul Editor... ]", "Drifthaul DATA Editor",
                              "Since you're in LOCAL mode, you don't need to enter a password.",
                              "DHEDIT Main functions (?=help)", "<User Editor>", "<A> Name:  (# 2)Alice Smith",
                              "<K> Credits:  200", "<Sector Editor>", "<H> Fighters in sector: 0",
                              "Alice Smith (Y/N)[Y]?", "<Port Editor>", "<C> Ore: 2000  (Price = 11)",
                              "Enter amount of ore? 123", "<Drifthaul>", "", "Returning to Drifthaul...",
                              "Drifthaul (v.ii)", "<Welcome Sam Sysop!>", "Command? (? = HELP)", "<Quit>"}))
      << run.out;
  const PlayerRecord alice = dir.Player(kAlice);
  EXPECT_EQ(alice.credits(), 777);
  EXPECT_EQ(alice.sector(), 9);
  EXPECT_EQ(Listed(9, kAlice), 1);
  EXPECT_EQ(Listed(1, kAlice), 0);
  EXPECT_EQ(Listed(1, kSam), 1);
  EXPECT_EQ(dir.Sector(9).fighters(), 50);
  EXPECT_EQ(dir.Sector(9).fighter_owner(), kAlice);
  EXPECT_EQ(PortRecord(dir.Record(dir.Settings().last_sector_record() + kAlphaCentauri)).amount(kOre), 123);

  // Alice's next call finds her where the sysop put her.
  Call next_call;
  next_call.keys = std::string(kKnownPlayer) + "IQY";
  const Outcome next = dir.Play(next_call);
  ASSERT_EQ(next.status, 0) << next.err;
  EXPECT_TRUE(InOrder(next.Lines(), {"Sector: 9", "Fighters in sector: 50 (yours)", "<Info>", "Credits: 777"}))
      << next.out;
}

TEST_F(EditorE2e, ACallerWhoMovesAndTradesWhileTheSysopEditsHimLosesNothingAndNeitherDoesTheSysop) {
  ASSERT_EQ(dir.Play(Sysop(std::string(kSysopNewPlayer) + "QY")).status, 0);

  LiveCall sysop(dir, Sysop(""));
  ASSERT_TRUE(sysop.WaitFor("Press any key to continue...")) << sysop.out();
  sysop.Type(std::string(kSysopKnown) + "EY");
  ASSERT_TRUE(sysop.WaitFor("DHEDIT Main functions (?=help)")) << sysop.out();
  sysop.Type("U\n2\n");
  ASSERT_TRUE(sysop.WaitFor("[ENTER] - Edit another player/return to main menu")) << sysop.out();
  EXPECT_THAT(sysop.out(), HasSubstr("<K> Credits:  200"));

  // With Alice's record on the sysop's screen, Alice moves on her node...
  Call alice_call;
  alice_call.rolls = "1";  // the haggle's rounds
  LiveCall alice(dir, alice_call);
  ASSERT_TRUE(alice.WaitFor("Press any key to continue...")) << alice.out();
  alice.Type(std::string(kKnownPlayer) + "M3\n");
  ASSERT_TRUE(alice.WaitFor("Ports: Alpha Centauri, class 2")) << alice.out();

  // ...the sysop gives her credits...
  sysop.Type("K\n5000\n?\n");
  ASSERT_TRUE(sysop.WaitFor("<K> Credits:  5000")) << sysop.out();
  EXPECT_THAT(sysop.out(), HasSubstr("<D> Turns left: 29"));

  // ...and she docks and buys 20 organics with the credits he gave.
  alice.Type("P\n340\n");
  ASSERT_TRUE(alice.WaitFor("Sold!")) << alice.out();
  alice.Type("QY");
  const Outcome played = alice.Finish();
  EXPECT_EQ(played.status, 0);
  EXPECT_TRUE(InOrder(played.Lines(), {"You have [ 5000 ] credits and [ 20 ] empty cargo holds.",
                                       "How many holds of <organics> do you want to buy [20]?", "Sold!",
                                       "You have [ 4660 ] <credits> and [ 0 ] empty cargo holds.", "<Quit>"}))
      << played.out;

  sysop.Type("\n\nT\n" + std::string(kSysopKnown) + "QY");
  const Outcome edited = sysop.Finish();
  EXPECT_EQ(edited.status, 0);
  EXPECT_TRUE(InOrder(edited.Lines(), {"Returning to Drifthaul...", "<Welcome Sam Sysop!>", "<Quit>"})) << edited.out;

  const PlayerRecord a = dir.Player(kAlice);
  EXPECT_EQ(a.credits(), 5000 - 340);
  EXPECT_EQ(a.organics(), 20);
  EXPECT_EQ(a.turns_left(), 28);
  EXPECT_EQ(a.sector(), 3);
  EXPECT_EQ(Listed(3, kAlice), 1);
  EXPECT_EQ(Listed(1, kAlice), 0);
}

}  // namespace
}  // namespace dh::e2e
