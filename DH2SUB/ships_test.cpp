/*
 * Checks the occupant lists, kills, new ships and deletions against a small universe kept in real
 * data files. A test sets up players through the universe, often damages or alters stored fields
 * directly, calls one function and then reads the records, the sysop log and the shown lines back.
 * Cells and players are both player record numbers, so a list runs from the sector's head cell
 * through each cell's next link, while the ship in a cell may belong to another record. Tests of
 * locking bring in a second node, in a forked process or a thread, to read or change the lists at
 * the same moment.
 */
#include "DH2SUB/ships.h"

#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <thread>
#include <utility>

#include "DH2SUB/events.h"
#include "DH2SUB/utility.h"
#include "store/message_files.h"
#include "store/text_file.h"
#include "testing/kernel_locks.h"
#include "testing/universe.h"

namespace dh::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Binary mode keeps the \r\n of the log and every byte of the data file, so two readings compare
// exactly. A file that cannot be opened gives an empty string, not a failure.
std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The fixture is built anew for each test, so no test sees the lists or log of another. Its
// helpers read and write stored records directly, past the functions under test, which lets a test
// create states those functions would not.
class ShipsTest : public ::testing::Test {
 protected:
  // The universe must stay declared ahead of the reference below, which is bound to its game while
  // the fixture is built.
  Universe u;
  Game& game = u.game;
  DataFile& data() { return game.Data(); }

  // Reads the record afresh at each call, so a check made after an action sees what was stored and
  // not an earlier copy.
  PlayerRecord Player(int p) { return data().ReadPlayer(p); }
  SectorRecord Sector(int s) { return data().ReadSector(s); }
  // The players of the sector's list, first to last.
  std::vector<int> Ships(int s) {
    std::vector<int> ships;
    // The walk follows cells but collects the players they stand for. The bound of 20 ends it on a
    // list that loops, so that a broken list fails a comparison instead of hanging the test.
    for (int c = Sector(s).occupants(); c != 0 && ships.size() < 20; c = Player(c).occupant_next()) {
      ships.push_back(Player(c).occupant_player());
    }
    return ships;
  }
  // Stations fighters in a sector by writing its record. It has nothing to do with
  // RecordFile::Guard, the lock used further down.
  void Guard(int s, int fighters, int owner) {
    data().UpdateSector(s, [&](SectorRecord& r) {
      r.set_fighters(fighters);
      r.set_fighter_owner(owner);
    });
  }
};

// Eve is placed first and takes cell 2, the lowest free one. Gus then takes cell 3 and goes in
// front, so the head is 3, cell 3 leads to cell 2, and cell 2 ends the list with 0.
TEST_F(ShipsTest, ANewShipGoesFirstIntoTheLowestFreeCell) {
  u.AddPlayer(5, "Eve", 3);
  u.AddPlayer(7, "Gus", 3);
  // Cells come from records 2 and 3, whatever players those records hold.
  EXPECT_EQ(Sector(3).occupants(), 3);
  EXPECT_EQ(Player(3).occupant_player(), 7);
  EXPECT_EQ(Player(3).occupant_next(), 2);
  EXPECT_EQ(Player(2).occupant_player(), 5);
  EXPECT_EQ(Player(2).occupant_next(), 0);
  EXPECT_THAT(Ships(3), ElementsAre(7, 5));
}

TEST_F(ShipsTest, AShipInNoSectorIsNeitherPlacedNorRemoved) {
  u.AddPlayer(5, "Eve", 3);
  u.AddPlayer(6, "Fay", 0);
  // The three values cover no sector, a negative number and one past the last sector. Eve is still
  // listed in sector 3 while her record says otherwise, so a removal that went looking through
  // other lists would show up as a changed file.
  for (int sector : {0, -5, 91}) {
    for (int p : {5, 6}) data().UpdatePlayer(p, [&](PlayerRecord& r) { r.set_sector(sector); });
    const std::string before = FileText(kDataFileName);
    EXPECT_FALSE(PlaceShip(game, 6)) << sector;
    RemoveShip(game, 5);
    EXPECT_EQ(FileText(kDataFileName), before) << sector;
  }
}

// Cell 2 is both the head of sector 4 and the first free cell. Linking the new cell to the old
// head without a check would store 2 as the next of cell 2, and a walk of that list would never
// end.
TEST_F(ShipsTest, AFreeCellThatIsTheSectorsHeadNeverPointsToItself) {
  // A damaged sector whose head is a free cell.
  data().UpdateSector(4, [](SectorRecord& r) { r.set_occupants(2); });
  u.AddPlayer(5, "Eve", 4);
  EXPECT_EQ(Sector(4).occupants(), 2);
  EXPECT_EQ(Player(2).occupant_next(), 0);
}

TEST_F(ShipsTest, RemovingRelinksTheListAtHeadMiddleAndEnd) {
  const struct {
    int removed;
    // The ships enter in the order 2, 3, 4, so the list reads 4, 3, 2, and removing 4, 3 or 2
    // tests its head, middle and end. Player 9 is the ship not found: his record says sector 6 but
    // his cell hangs in the list of sector 7, so sector 6 keeps all three.
    std::vector<int> left;
  } cases[] = {{4, {3, 2}}, {3, {4, 2}}, {2, {4, 3}}, {9, {4, 3, 2}}};
  for (const auto& c : cases) {
    Universe fresh;
    Game& g = fresh.game;
    for (int p : {2, 3, 4}) fresh.AddPlayer(p, "P" + std::to_string(p), 6);
    fresh.AddPlayer(9, "Other", 7);
    g.Data().UpdatePlayer(9, [](PlayerRecord& r) { r.set_sector(6); });  // listed elsewhere

    // The cell has to be found before the removal, which clears the player number this search goes
    // by. Four ships were placed, so cells 2 to 5 hold them all.
    const int freed = [&] {
      for (int cell = 2; cell <= 5; ++cell) {
        if (g.Data().ReadPlayer(cell).occupant_player() == c.removed) return cell;
      }
      return 0;
    }();
    RemoveShip(g, c.removed);

    std::vector<int> ships;
    for (int cell = g.Data().ReadSector(6).occupants(); cell != 0; cell = g.Data().ReadPlayer(cell).occupant_next()) {
      ships.push_back(g.Data().ReadPlayer(cell).occupant_player());
    }
    EXPECT_EQ(ships, c.left) << "removing " << c.removed;
    // Player 9 is left out because nothing was removed for him: his cell is still in use in the
    // list of sector 7.
    if (c.removed != 9) {
      EXPECT_EQ(g.Data().ReadPlayer(freed).occupant_player(), 0) << "removing " << c.removed;
      EXPECT_EQ(g.Data().ReadPlayer(freed).occupant_next(), 0) << "removing " << c.removed;
    }
  }
}

// Eve's record is first pointed at sector 4, whose list is empty, then at sector 0, which has
// none. Her entry in sector 3 survives both calls, because a removal goes by the sector in the
// record.
TEST_F(ShipsTest, RemovingFromAnEmptySectorOrOutOfSpaceChangesNothing) {
  u.AddPlayer(5, "Eve", 3);
  data().UpdatePlayer(5, [](PlayerRecord& r) { r.set_sector(4); });
  RemoveShip(game, 5);
  data().UpdatePlayer(5, [](PlayerRecord& r) { r.set_sector(0); });
  RemoveShip(game, 5);
  EXPECT_THAT(Ships(3), ElementsAre(5));
}

TEST_F(ShipsTest, ADamagedListIsRebuiltFromThePlayersSectorsAndTheRemovalGoesOn) {
  // Sector 6 lists cell 4 (player 4), cell 3 (player 3), cell 2 (player 2);
  // player 9 is in sector 7.
  const struct {
    // The damage text names the case in a failure message. The logged text is the middle of the
    // expected log line, between the sector number and the words about the rebuilding.
    const char* damage;
    std::function<void(DataFile&)> make;
    const char* logged;
    std::vector<int> left;  // sector 6 once player 3 is removed
  } cases[] = {
      {"a cell that leads to itself", [](DataFile& d) { d.UpdatePlayer(3, [](PlayerRecord& r) { r.set_occupant_next(3); }); },
       "goes from cell 3 to cell 3 again", {2, 4}},
      {"a loop", [](DataFile& d) { d.UpdatePlayer(2, [](PlayerRecord& r) { r.set_occupant_next(4); }); },
       "goes from cell 2 to cell 4 again", {2, 4}},
      {"a cell past the players", [](DataFile& d) { d.UpdatePlayer(3, [](PlayerRecord& r) { r.set_occupant_next(40); }); },
       "goes from cell 3 to cell 40, which is no player record", {2, 4}},
      {"a negative cell", [](DataFile& d) { d.UpdatePlayer(2, [](PlayerRecord& r) { r.set_occupant_next(-3); }); },
       "goes from cell 2 to cell-3, which is no player record", {2, 4}},
      {"a head past the players", [](DataFile& d) { d.UpdateSector(6, [](SectorRecord& r) { r.set_occupants(99); }); },
       "starts at cell 99, which is no player record", {2, 4}},
      {"a free cell", [](DataFile& d) { d.UpdatePlayer(3, [](PlayerRecord& r) { r.set_occupant_player(0); }); },
       "holds cell 3, which is free", {2, 4}},
      {"a cell for no player", [](DataFile& d) { d.UpdatePlayer(3, [](PlayerRecord& r) { r.set_occupant_player(50); }); },
       "holds cell 3 for record 50, which is no player", {2, 4}},
      {"a ship listed twice", [](DataFile& d) { d.UpdatePlayer(2, [](PlayerRecord& r) { r.set_occupant_player(4); }); },
       "lists player 4 twice", {2, 4}},
      {"a ship of another sector", [](DataFile& d) { d.UpdatePlayer(3, [](PlayerRecord& r) { r.set_occupant_player(9); }); },
       "holds cell 3 for player 9, whose ship is not in this sector", {2, 4}},
      {"a dead ship", [](DataFile& d) { d.UpdatePlayer(4, [](PlayerRecord& r) { r.set_sector(0); }); },
       "holds cell 4 for player 4, whose ship is not in this sector", {2}},
  };
  // Each case starts from its own universe, since the rebuild moves cells in every list. After a
  // rebuild each ship sits in the cell of its own number, in record order: sector 6 becomes 2, 3,
  // 4, and taking out player 3 leaves 2, 4. With player 4 dead only 2 is left.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.damage);
    Universe fresh;
    for (int p : {2, 3, 4}) fresh.AddPlayer(p, "P" + std::to_string(p), 6);
    fresh.AddPlayer(9, "Ike", 7);
    DataFile& d = fresh.game.Data();
    c.make(d);

    RemoveShip(fresh.game, 3);

    std::vector<int> ships;
    for (int cell = d.ReadSector(6).occupants(); cell != 0 && ships.size() < 20; cell = d.ReadPlayer(cell).occupant_next()) {
      ships.push_back(d.ReadPlayer(cell).occupant_player());
    }
    EXPECT_EQ(ships, c.left);
    // Ike was placed fifth, after cells 2 to 4 were taken, and so had cell 5. Finding him in cell
    // 9 shows that the rebuild covered sector 7 too, though only sector 6 was damaged.
    EXPECT_EQ(d.ReadSector(7).occupants(), 9);
    EXPECT_EQ(d.ReadPlayer(9).occupant_player(), 9);
    // The rebuild gave cell 3 to player 3, and the removal that went on after it freed the cell
    // again.
    EXPECT_EQ(d.ReadPlayer(3).occupant_player(), 0);
    // Comparing the whole file proves that one line was written: the rebuilt list passed the
    // removal's walk without a second report.
    EXPECT_EQ(FileText(kSysopLogName), std::string("10:00:00 12-22-2026 The occupant list of sector 6 ") + c.logged +
                                           ": every occupant list rebuilt from the players' sectors\r\n");
  }
}

TEST_F(ShipsTest, ReadingAListRebuildsOnlyADamagedOne) {
  for (int p : {2, 3}) u.AddPlayer(p, "P" + std::to_string(p), 6);
  u.AddPlayer(9, "Ike", 6);
  const auto cells = [&](int s) {
    std::vector<std::pair<int, int>> out;
    for (const OccupantCell& c : ReadOccupants(game, s).cells) out.emplace_back(c.cell, c.player);
    return out;
  };
  // Cells are handed out in order of arrival, so player 9, the third to come, sits in cell 4 and
  // heads the list.
  EXPECT_THAT(cells(6), ElementsAre(std::pair(4, 9), std::pair(3, 3), std::pair(2, 2)));
  EXPECT_THAT(cells(7), IsEmpty());
  for (int s : {0, -4, 91}) EXPECT_THAT(cells(s), IsEmpty()) << s;
  // An empty list and a number that is no sector are not damage, so neither may lead to a rebuild
  // or a log line.
  EXPECT_FALSE(FileExists(kSysopLogName));

  // Cell 2 was the end of the list. Leading it back to cell 3 makes a loop, and the read that
  // meets it returns the rebuilt list in record order, with player 9 now in cell 9.
  data().UpdatePlayer(2, [](PlayerRecord& r) { r.set_occupant_next(3); });
  EXPECT_THAT(cells(6), ElementsAre(std::pair(2, 2), std::pair(3, 3), std::pair(9, 9)));
  EXPECT_EQ(ReadTextLines(kSysopLogName).size(), 1u);
  // Cell 4 belonged to player 9 before the rebuild. No player 4 exists, so it must end up free.
  EXPECT_EQ(Player(4).occupant_player(), 0);
}

TEST_F(ShipsTest, AWalkWaitsForAListChangeInProgressOnAnotherNode) {
  for (int p : {2, 3}) u.AddPlayer(p, "P" + std::to_string(p), 6);
  // Dee is added in no sector so that she gets no cell. Her record is then set to sector 6, which
  // leaves the linking for the other process to do by hand.
  u.AddPlayer(4, "Dee", 0);
  data().UpdatePlayer(4, [](PlayerRecord& r) { r.set_sector(6); });
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Another node places Dee's ship: the sector already starts at her cell,
    // which is not filled in yet, when the walk begins.
    Node other;
    DataFile& d = other.game.Data();
    // The child takes the guard before it touches the list and holds it until the process ends.
    // Without it the parent could find cell 4 at the head while it is still free, take that for
    // damage and rebuild.
    RecordFile::Guard guard(d.file(), kOccupantListGuard);
    d.UpdateSector(6, [](SectorRecord& r) { r.set_occupants(4); });
    // The byte goes out once the guard is held and the list is half changed, so the parent starts
    // its read at the worst moment. The pause that follows keeps that state open long enough for
    // the read to run into the guard.
    if (::write(ready[1], "x", 1) != 1) ::_exit(1);
    ::usleep(100000);
    d.UpdatePlayer(4, [](PlayerRecord& r) {
      r.set_occupant_next(3);
      r.set_occupant_player(4);
    });
    ::_exit(0);
  }
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);

  std::vector<std::pair<int, int>> cells;
  for (const OccupantCell& cell : ReadOccupants(game, 6).cells) cells.emplace_back(cell.cell, cell.player);

  int status = -1;
  ::waitpid(pid, &status, 0);
  // A zero status means the child exited normally with code 0, so the list change was carried
  // through.
  EXPECT_EQ(status, 0);
  EXPECT_THAT(cells, ElementsAre(std::pair(4, 4), std::pair(3, 3), std::pair(2, 2)));
  // No log means the reader waited for the finished list and never took the half-made one for
  // damage.
  EXPECT_FALSE(FileExists(kSysopLogName));
}

// A ship moved between lists is in one of them whenever another node reads
// them: a reader that comes while the record changes waits for the move to
// end, and finds it in its new list only.
TEST_F(ShipsTest, AShipRelistedIsNeverSeenInNeitherList) {
  for (int p : {2, 3}) u.AddPlayer(p, "P" + std::to_string(p), 5);
  std::vector<int> seen_in_5, seen_in_6;
  std::thread reader;
  // The change runs inside RelistShip, between the removal and the placing, so a reader started
  // here arrives when the ship is in neither list.
  EXPECT_FALSE(RelistShip(game, 2, [&](PlayerRecord& r) {
    // The old sector must be saved before the next line overwrites it; the last check of the test
    // expects 5 here.
    r.set_last_sector(r.sector());
    r.set_sector(6);
    reader = std::thread([&] {
      Node other;
      for (const OccupantCell& c : ReadOccupants(other.game, 5).cells) seen_in_5.push_back(c.player);
      for (const OccupantCell& c : ReadOccupants(other.game, 6).cells) seen_in_6.push_back(c.player);
    });
    // Holds the move open until the reader is seen blocked on the data file. Otherwise the move
    // could be over before the reader came, and the test would prove nothing.
    EXPECT_TRUE(Eventually([] { return BlockedOnLock(kDataFileName); })) << "the reader never waited";
  }));
  // The join has to wait until RelistShip has returned: inside the change the reader is blocked by
  // the very move that would be waiting for it. It also makes the two vectors ready to be read
  // here.
  reader.join();
  EXPECT_THAT(seen_in_5, ElementsAre(3));
  EXPECT_THAT(seen_in_6, ElementsAre(2));
  EXPECT_THAT(Ships(5), ElementsAre(3));
  EXPECT_THAT(Ships(6), ElementsAre(2));
  EXPECT_EQ(Player(2).last_sector(), 5);
}

TEST_F(ShipsTest, NoFreeCellIsLoggedShownAndChangesNothing) {
  // Ten ships in sector 5 use up records 2 to 11 as cells. Rewriting the sector of player 11
  // afterwards does not free his cell, so PlaceShip finds none and sector 5 still lists ten ships.
  for (int p = 2; p <= 11; ++p) u.AddPlayer(p, "P" + std::to_string(p), 5);
  data().UpdatePlayer(11, [](PlayerRecord& r) { r.set_sector(6); });
  const std::string text = "ERROR IN PLACING PEOPLE IN SECTOR - NOT ENOUGH ROOM!, ADD.P SUB";

  EXPECT_TRUE(PlaceShip(game, 11));

  EXPECT_EQ(FileText(kSysopLogName), text + "\r\n");
  EXPECT_THAT(u.kit.Lines(), ElementsAre(text));
  EXPECT_THAT(Ships(6), IsEmpty());
  EXPECT_EQ(Ships(5).size(), 10u);
}

TEST_F(ShipsTest, KillingByTheCabalIsQuietAndClearsTheVictimsFighters) {
  u.AddPlayer(3, "Carl", 4);
  u.AddPlayer(5, "Eve", 4);
  Guard(8, 30, 5);
  Guard(9, 12, 5);
  Guard(10, 7, 3);

  KillPlayer(game, 1, 5, -1);

  EXPECT_THAT(Ships(4), ElementsAre(3));
  EXPECT_EQ(Player(5).killed_by(), -1);
  EXPECT_EQ(Player(5).sector(), 0);
  // The fighters aboard stay in the dead ship's record; the ones cleared are those she had
  // stationed in sectors 8 and 9. Carl's in sector 10 are untouched.
  EXPECT_EQ(Player(5).fighters(), 20);
  for (int s : {8, 9}) {
    EXPECT_EQ(Sector(s).fighters(), 0);
    EXPECT_EQ(Sector(s).fighter_owner(), 0);
  }
  EXPECT_EQ(Sector(10).fighters(), 7);
  EXPECT_FALSE(FileExists(kSysopLogName));
}

TEST_F(ShipsTest, AKillDuringPlayIsLoggedWithBothNames) {
  u.AddPlayer(5, "Eve", 4);
  u.AddPlayer(9, "Ivan", 4);
  // The name is cut by its stored length, so the log must say Iva although the text of the record
  // still reads Ivan.
  data().UpdatePlayer(9, [](PlayerRecord& r) { r.set_name_length(3); });  // "Iva"
  KillPlayer(game, 0, 5, 9);
  EXPECT_EQ(FileText(kSysopLogName), "  -  Iva killed Eve\r\n");
  EXPECT_EQ(Player(5).killed_by(), 9);
  EXPECT_THAT(Ships(4), ElementsAre(9));
}

TEST_F(ShipsTest, InitialisingKeepsQuarksTroopsAndPlace) {
  u.AddPlayer(5, "Eve", 4);
  // Each field gets a value that differs from both zero and the settings below, so the checks can
  // tell a field that was reset from one that was kept.
  data().UpdatePlayer(5, [](PlayerRecord& r) {
    r.set_killed_by(-99);
    r.set_turns_left(2);
    r.set_fighters(3);
    r.set_holds(60);
    r.set_ore(1);
    r.set_organics(2);
    r.set_equipment(3);
    r.set_shields(4);
    r.set_credits(12345.5f);
    r.set_quarks(7);
    r.set_ground_troops(8);
    r.set_cloaking(9);
    r.set_last_sector(3);
  });
  data().UpdateSettings([](GameSettings& s) {
    s.set_initial_fighters(15);
    s.set_initial_holds(25);
    s.set_initial_credits(500);
  });

  EXPECT_FALSE(InitialiseShip(game, 77, 5));

  const PlayerRecord p = Player(5);
  EXPECT_EQ(p.last_day_on(), 77);
  EXPECT_EQ(p.killed_by(), 0);
  EXPECT_EQ(p.turns_left(), 30);
  EXPECT_EQ(p.fighters(), 15);
  EXPECT_EQ(p.holds(), 25);
  EXPECT_EQ(p.ore() + p.organics() + p.equipment() + p.shields(), 0);
  EXPECT_EQ(p.credits(), 500);
  EXPECT_EQ(p.quarks(), 7);
  EXPECT_EQ(p.ground_troops(), 8);
  EXPECT_EQ(p.cloaking(), 9);
  EXPECT_EQ(p.last_sector(), 3);
  EXPECT_EQ(p.sector(), 4);
  EXPECT_EQ(p.name(), "Eve");
  EXPECT_THAT(Ships(4), ElementsAre(5));  // taken out and put back in
  EXPECT_THAT(u.kit.Lines(), ElementsAre(" ", "Your ship is being initialized."));
}

TEST_F(ShipsTest, DeletingAPlayerRemovesEveryReferenceToHim) {
  u.AddPlayer(4, "Dan", 6);
  u.AddPlayer(7, "Gwen", 6);
  u.AddPlayer(8, "Hal", 6);
  u.AddTeams(2);
  DataFile& d = data();
  // Gwen is the only member of team 2, so her deletion brings the count from 1 to 0 and the team
  // is dissolved, its password blanked.
  d.UpdateTeam(2, [](TeamRecord& t) {
    t.set_active(1);
    t.set_members(1);
    t.set_password("Gw3n");
  });
  d.UpdatePlayer(7, [](PlayerRecord& r) {
    r.set_on_team(1);
    r.set_team(2);
    r.set_killed_by(0);
    r.set_quarks(5);
  });
  d.UpdatePlayer(4, [](PlayerRecord& r) { r.set_killed_by(7); });
  d.UpdatePlayer(8, [](PlayerRecord& r) { r.set_killed_by(-1); });
  Guard(12, 40, 7);
  Guard(13, 5, 4);
  for (int k : {1, 3}) d.UpdatePlanet(k, [](PlanetRecord& p) { p.set_owner(7); });  // 3 is a free slot
  d.UpdatePlanet(2, [](PlanetRecord& p) { p.set_owner(4); });
  EventFile events(u.retry, u.clock);
  // Record 1 is a header whose first field, 6, is the last record in use, so record 7 lies past
  // the end and must keep its old contents. The second field goes from 5 to 0 with the deletion.
  events.Write(1, EventMessage{6, 5, 0, 0, 0});
  events.Write(2, EventMessage{4, 1, 7, 10, 12});   // Gwen destroyed Dan's fighters
  events.Write(3, EventMessage{7, 1, 4, 3, 13});    // to Gwen: dropped
  events.Write(4, EventMessage{4, 2, 7, 6, 14});    // troops: the actor stays
  events.Write(5, EventMessage{8, 1, -1, 2, 15});
  events.Write(6, EventMessage{7, 2, 7, 1, 16});    // to Gwen, by Gwen
  events.Write(7, EventMessage{4, 1, 7, 10, 12});   // beyond the end
  RadioFile radio(u.retry, u.clock);
  // The first record again holds the number of the last one in use. The messages to Gwen in
  // records 2 and 4 lose their active mark, while the one from her to Dan in record 3 stays.
  radio.Write(1, RadioMessage{4, 0, 0, RadioText("")});
  radio.Write(2, RadioMessage{1, 7, 4, RadioText("to Gwen")});
  radio.Write(3, RadioMessage{1, 4, 7, RadioText("from Gwen")});
  radio.Write(4, RadioMessage{1, 7, 8, RadioText("to Gwen again")});

  const std::optional<std::string> message = DeletePlayer(game, 7, "Gwen");

  EXPECT_EQ(message, "Deleting Gwen...");
  EXPECT_THAT(u.kit.Lines(), ElementsAre("Deleting Gwen..."));
  EXPECT_EQ(Sector(12).fighters(), 0);
  EXPECT_EQ(Sector(12).fighter_owner(), 0);
  EXPECT_EQ(Sector(13).fighter_owner(), 4);
  EXPECT_EQ(d.ReadPlanet(1).owner(), 0);
  EXPECT_EQ(d.ReadPlanet(2).owner(), 4);
  EXPECT_EQ(d.ReadPlanet(3).owner(), 0);
  EXPECT_EQ(d.ReadTeam(2).members(), 0);
  EXPECT_EQ(d.ReadTeam(2).active(), 0);
  EXPECT_EQ(d.ReadTeam(2).password(), "    ");  // dissolved as by its last member quitting
  EXPECT_THAT(Ships(6), ElementsAre(8, 4));

  const PlayerRecord gwen = Player(7);
  // A name length of 0 is what makes the record free. The letters of the name stay in the text,
  // and the quarks are not cleared either.
  EXPECT_EQ(gwen.name_length(), 0);
  for (int v : {gwen.turns_left(), gwen.on_team(), gwen.sector(), gwen.fighters(), gwen.holds(), gwen.ore(),
                gwen.organics(), gwen.equipment(), gwen.last_sector(), gwen.team()}) {
    EXPECT_EQ(v, 0);
  }
  EXPECT_EQ(gwen.credits(), 0);
  EXPECT_EQ(gwen.quarks(), 5);
  EXPECT_EQ(gwen.raw.Text().substr(0, 4), "Gwen");
  // Dan's killer was record 7, which a newcomer may be given, so the number is replaced by -98.
  // Hal's -1 stands for the Cabal and stays.
  EXPECT_EQ(Player(4).killed_by(), -98);
  EXPECT_EQ(Player(8).killed_by(), -1);

  EXPECT_EQ(events.Read(1), (EventMessage{6, 0, 0, 0, 0}));
  // The actor of this kind of event becomes -98, while record 4, of kind 2, keeps its 7. Events
  // addressed to Gwen are emptied but for their last field, as records 3 and 6 show.
  EXPECT_EQ(events.Read(2), (EventMessage{4, 1, -98, 10, 12}));
  EXPECT_EQ(events.Read(3), (EventMessage{0, 0, 0, 0, 13}));
  EXPECT_EQ(events.Read(4), (EventMessage{4, 2, 7, 6, 14}));
  EXPECT_EQ(events.Read(5), (EventMessage{8, 1, -1, 2, 15}));
  EXPECT_EQ(events.Read(6), (EventMessage{0, 0, 0, 0, 16}));
  EXPECT_EQ(events.Read(7), (EventMessage{4, 1, 7, 10, 12}));
  EXPECT_EQ(radio.Read(1).active, 4);
  EXPECT_EQ(radio.Read(2).active, 0);
  EXPECT_EQ(radio.Read(3).active, 1);
  EXPECT_EQ(radio.Read(4).active, 0);

  // No later event merges into an old one.
  WriteEvent(game, 1, 4, -98, 12, 1);
  // The new event matches record 2 in all but its amount. It still gets a record of its own with
  // amount 1, where a merge would have made the 10 there an 11.
  EXPECT_EQ(events.Read(7), (EventMessage{4, 1, -98, 1, 12}));
}

TEST_F(ShipsTest, ALinkThatBreaksAtTheDeletionNoticeLeavesThePlayerWhollyDeleted) {
  u.AddPlayer(4, "Dan", 6);
  u.AddPlayer(7, "Gwen", 6);
  data().UpdatePlayer(4, [](PlayerRecord& r) { r.set_killed_by(7); });
  Guard(12, 40, 7);
  data().UpdatePlanet(1, [](PlanetRecord& p) { p.set_owner(7); });
  RadioFile radio(u.retry, u.clock);
  radio.Write(1, RadioMessage{2, 0, 0, RadioText("")});
  radio.Write(2, RadioMessage{1, 7, 4, RadioText("to Gwen")});
  // The link breaks just as the notice is to be shown, and the call ends by exception. That every
  // change below is found stored means the records are dealt with before the notice; moving it
  // earlier would leave a player half deleted.
  u.kit.hang_up_before = "Deleting Gwen...";

  EXPECT_THROW(DeletePlayer(game, 7, "Gwen"), CallEnded);

  EXPECT_EQ(Player(7).name_length(), 0);
  EXPECT_EQ(Player(7).sector(), 0);
  EXPECT_THAT(Ships(6), ElementsAre(4));
  EXPECT_EQ(Sector(12).fighter_owner(), 0);
  EXPECT_EQ(data().ReadPlanet(1).owner(), 0);
  EXPECT_EQ(Player(4).killed_by(), -98);
  EXPECT_EQ(radio.Read(2).active, 0);
}

TEST_F(ShipsTest, ARecordThatNoLongerHoldsThePlayerNamedIsNotDeleted) {
  u.AddPlayer(4, "Dan", 6);
  u.AddPlayer(7, "Gwen", 6);
  Guard(12, 40, 7);
  data().UpdatePlanet(1, [](PlanetRecord& p) { p.set_owner(7); });
  data().UpdatePlayer(4, [](PlayerRecord& r) { r.set_killed_by(7); });
  // Gwen was deleted meanwhile and a newcomer took her record; record 5 is free.
  data().UpdatePlayer(7, [](PlayerRecord& r) { r.set_name("Ned"); });
  // The data file is compared byte for byte, so even a small change to the fighters, the planet or
  // Dan's killer would be noticed when the deletion is refused.
  const std::string before = FileText(kDataFileName);

  EXPECT_EQ(DeletePlayer(game, 7, "Gwen"), std::nullopt);
  EXPECT_EQ(DeletePlayer(game, 5, ""), std::nullopt);

  EXPECT_EQ(FileText(kDataFileName), before);
  EXPECT_THAT(u.kit.Lines(), ElementsAre());
}

// With two of three members left the team lives on: the count drops by one, but its active mark
// and password stay.
TEST_F(ShipsTest, DeletingAPlayerOfATeamWithOthersKeepsTheTeam) {
  u.AddPlayer(7, "Gwen", 6);
  u.AddTeams(1);
  game.Data().UpdateTeam(1, [](TeamRecord& t) {
    t.set_active(1);
    t.set_members(3);
    t.set_password("Gw3n");
  });
  game.Data().UpdatePlayer(7, [](PlayerRecord& r) {
    r.set_on_team(1);
    r.set_team(1);
  });
  DeletePlayer(game, 7, "Gwen");
  EXPECT_EQ(game.Data().ReadTeam(1).members(), 2);
  EXPECT_EQ(game.Data().ReadTeam(1).active(), 1);
  EXPECT_EQ(game.Data().ReadTeam(1).password(), "Gw3n");
}

TEST_F(ShipsTest, DeletingAPlayerOfATeamThatDoesNotExistLeavesTheTeamsAlone) {
  u.AddPlayer(7, "Gwen", 6);
  u.AddTeams(1);
  data().UpdateTeam(1, [](TeamRecord& t) {
    t.set_active(1);
    t.set_members(2);
  });
  // One team exists, so 2 is just past the last, and 0 and -4 lie below the first. Each pass
  // deletes Gwen, so the next one has to restore her name and team marks first.
  for (int team : {2, 0, -4}) {
    data().UpdatePlayer(7, [&](PlayerRecord& r) {
      r.set_name("Gwen");
      r.set_on_team(1);
      r.set_team(team);
    });
    EXPECT_EQ(DeletePlayer(game, 7, "Gwen"), "Deleting Gwen...");
    EXPECT_EQ(data().ReadTeam(1).members(), 2) << team;
    EXPECT_EQ(Player(7).on_team(), 0) << team;
    EXPECT_EQ(Player(7).name_length(), 0) << team;
  }
  const auto log = ReadTextLines(kSysopLogName);
  ASSERT_EQ(log.size(), 3u);
  EXPECT_TRUE(log[0].ends_with(" Gwen is on team 2, which does not exist: no team changed")) << log[0];
  // The file ends with the single team, one record of 90 bytes after the last planet. Writing a
  // record for team 2 would have made it longer.
  EXPECT_EQ(FileText(kDataFileName).size(), static_cast<std::size_t>(data().map().last_planet_record + 1) * 90);
}

TEST_F(ShipsTest, RebuildingTheListsPutsEveryShipInSpaceOnceInItsOwnSector) {
  for (int p : {2, 3, 4, 5}) u.AddPlayer(p, "P" + std::to_string(p), 6);
  u.AddPlayer(7, "Gwen", 8);
  u.AddPlayer(9, "Ike", 9);
  // Damage: 6's list loops, 8's list shares a cell with 6's, 9's holds a
  // free cell, a dead ship is still listed, a deleted player's cell leaked,
  // and Ike's record says sector 10 while his ship is listed in 9.
  data().UpdatePlayer(2, [](PlayerRecord& r) { r.set_occupant_next(4); });
  data().UpdatePlayer(7, [](PlayerRecord& r) { r.set_occupant_next(3); });
  data().UpdatePlayer(10, [](PlayerRecord& r) { r.set_occupant_next(9); });
  data().UpdateSector(9, [](SectorRecord& r) { r.set_occupants(10); });
  data().UpdatePlayer(3, [](PlayerRecord& r) { r.set_sector(0); });
  data().UpdatePlayer(11, [](PlayerRecord& r) { r.set_occupant_player(4); });
  data().UpdatePlayer(9, [](PlayerRecord& r) { r.set_sector(10); });
  data().UpdatePlayer(4, [](PlayerRecord& r) { r.set_sector(-2); });  // out of space
  {
    // The block gives the guard up as soon as the rebuild is done, so RemoveShip and PlaceShip
    // further down run without it being held here.
    RecordFile::Guard guard(data().file(), kOccupantListGuard);
    RebuildOccupantLists(data());
  }
  EXPECT_THAT(Ships(6), ElementsAre(2, 5));
  EXPECT_THAT(Ships(8), ElementsAre(7));
  EXPECT_THAT(Ships(9), IsEmpty());
  EXPECT_THAT(Ships(10), ElementsAre(9));
  for (int s : {1, 2, 3, 4, 5, 7}) EXPECT_THAT(Ships(s), IsEmpty()) << s;
  // These records own no ship in space: 3 is dead, 4 is out of space, and 6, 8, 10 and 11 hold no
  // player. Their cells must be free whatever they held before.
  for (int c : {3, 4, 6, 8, 10, 11}) {
    EXPECT_EQ(Player(c).occupant_player(), 0) << c;
    EXPECT_EQ(Player(c).occupant_next(), 0) << c;
  }
  // The lists work again: a ship leaves, another comes.
  RemoveShip(game, 2);
  EXPECT_THAT(Ships(6), ElementsAre(5));
  data().UpdatePlayer(3, [](PlayerRecord& r) { r.set_sector(6); });
  EXPECT_FALSE(PlaceShip(game, 3));
  // A rebuild lists ships in record order, but a ship placed later goes to the front, so 3 stands
  // ahead of 5 because it came last and not for its lower number.
  EXPECT_THAT(Ships(6), ElementsAre(3, 5));
}

}  // namespace
}  // namespace dh::testing
