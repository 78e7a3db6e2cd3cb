/*
 * Checks the sector display and the ship information screen by comparing the lines they write with
 * the expected ones. The fixture puts Alice, player 2, in sector 5; a test changes records through
 * data, calls a display and collects its lines with Shown, which also empties the capture for the
 * next screen. Expected numbers carry the blank that Num puts before them, save where the display
 * cuts it off.
 */
#include "DH2SUB/sector_view.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "DH2SUB/ships.h"
#include "testing/universe.h"

namespace dh::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class SectorViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    u.AddPlayer(2, "Alice", 5);
    game.PlayerRec = 2;
    game.PlayerName = "Alice";
    // Index 0 is no warp: ShowWarpList counts from 1 and skips zeros, so this prints 6 and 4.
    game.WarpList = {0, 6, 4, 0, 0, 0, 0};
    game.TurnsLeft = 30;
  }
  std::vector<std::string> Shown() {
    std::vector<std::string> lines = u.kit.Lines();
    u.kit.pieces.clear();
    return lines;
  }
  // Must stay ahead of game and data, which are references into it and are bound in declaration
  // order.
  Universe u;
  Game& game = u.game;
  DataFile& data = *u.game.data;
};

TEST_F(SectorViewTest, AloneInASector) {
  // The caller's own cloaking is never worn down by his own display.
  data.UpdatePlayer(2, [](PlayerRecord& r) { r.set_cloaking(25); });
  ShowSector(game);
  EXPECT_THAT(Shown(), ElementsAre("", "Sector: 5", "Other Ships: None", "Warps lead to: 6, 4", "",
                                   "You have [ 30 ] turns left."));
  EXPECT_EQ(game.CurrentSector, 5);
  EXPECT_EQ(data.ReadPlayer(2).cloaking(), 25);
}

TEST_F(SectorViewTest, CloakingHidesAShipFromTwoViewersAndWearsOff) {
  u.AddPlayer(3, "Bob", 5);
  data.UpdatePlayer(3, [](PlayerRecord& r) {
    r.set_cloaking(25);
    r.set_on_team(1);
    r.set_team(4);
  });
  // The first display lowers 25 to 15, the second 15 to 5, and both hide Bob. The third finds 5,
  // below the limit of 10, so it shows him and writes 0.
  ShowSector(game);
  ShowSector(game);
  EXPECT_EQ(data.ReadPlayer(3).cloaking(), 5);
  Shown();
  ShowSector(game);
  const ScriptKit::Piece* ship = u.kit.Find("   Bob");
  ASSERT_NE(ship, nullptr);
  EXPECT_EQ(ship->color, 2);
  EXPECT_EQ(ship->bright, 1);
  EXPECT_THAT(Shown(), ElementsAre("", "Sector: 5", "Other Ships: ", "", "   Bob  Team [4] with [ 20 ] fighters",
                                   "Warps lead to: 6, 4", "", "You have [ 30 ] turns left."));
  EXPECT_EQ(data.ReadPlayer(3).cloaking(), 0);
}

TEST_F(SectorViewTest, SectorFightersShowTheirOwner) {
  const struct {
    int owner;
    std::vector<std::string> lines;
  } cases[] = {
      {-1, {"Fighters in sector: 7 (Cabal)"}},
      {2, {"Fighters in sector: 7 (yours)"}},
      {3, {"Fighters in sector:", " 7 (belong to Bob  Team [ 4])"}},
  };
  u.AddPlayer(3, "Bob", 9);
  data.UpdatePlayer(3, [](PlayerRecord& r) {
    r.set_on_team(1);
    r.set_team(4);
  });
  for (const auto& c : cases) {
    data.UpdateSector(5, [&](SectorRecord& r) {
      r.set_fighters(7);
      r.set_fighter_owner(c.owner);
    });
    ShowSector(game);
    std::vector<std::string> lines = Shown();
    // Skips the empty line, the sector and the other ships, which fill a single line because Bob
    // is in sector 9.
    std::vector<std::string> fighters(lines.begin() + 3, lines.begin() + 3 + static_cast<long>(c.lines.size()));
    EXPECT_EQ(fighters, c.lines) << c.owner;
  }
}

TEST_F(SectorViewTest, AShipDestroyedOnAnotherNodeShowsNoSector) {
  // The Cabal's maintenance run on another node destroys the caller's ship
  // while he answers a question; the display that follows shows nothing,
  // and the prompt after it ends the call.
  ShowSector(game);
  Shown();
  // Quiet 1 returns before the killer's record is read for the log, so -1 need not be a player
  // record.
  KillPlayer(game, 1, 2, -1);
  ShowSector(game);
  EXPECT_THAT(Shown(), IsEmpty());
  EXPECT_EQ(game.CurrentSector, 5);
}

TEST_F(SectorViewTest, ShipInfo) {
  data.UpdatePlayer(2, [](PlayerRecord& r) {
    r.set_on_team(1);
    r.set_team(3);
    r.set_ore(4);
    r.set_credits(1234.5f);
  });
  ShowShipInfo(game);
  EXPECT_THAT(Shown(), ElementsAre("", "Name: Alice", "   Team [3]", "Sector: 5   Turns left:  30", "Fighters: 20",
                                   "Cargo Holds: 20", "  Ore: 4   Org: 0   Eqp: 0", "Credits: 1234.5 ",
                                   "Ground Troops: 0", "** Power Levels **", "  Quarks: 0   Cloaking: 0   Shields: 0"));
}

}  // namespace
}  // namespace dh::testing
