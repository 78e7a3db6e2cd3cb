// The user editor: choosing a player, the display's encodings, the field
// commands and their checks, the occupant lists on C and E, the deletion.
#include "DH2SUB/ships.h"
#include "DHEDIT/editor_fixture.h"
#include "store/guards.h"

namespace dh::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

class UserEditorTest : public EditorTest {
 protected:
  // The user editor on player p: the commands typed, then Enter twice (back
  // to the user prompt, then to the main menu).
  ScreenEnd Edit(int p, std::initializer_list<std::string> commands) {
    ClearScreen();
    u.kit.Type(std::to_string(p));
    Type(commands);
    Type({"", ""});
    const ScreenEnd end = UserEditor(ed);
    EXPECT_EQ(u.kit.unread(), 0u);
    return end;
  }
  // The players whose ships the sector's list holds, from its head, as
  // stored (at most 20).
  std::vector<int> Occupants(int s) {
    std::vector<int> players;
    for (int c = Sector(s).occupants(); c != 0 && players.size() < 20; c = Data().ReadPlayer(c).occupant_next()) {
      players.push_back(Data().ReadPlayer(c).occupant_player());
    }
    return players;
  }
  // The display line that starts with the label.
  std::string Shown(const std::string& label) const {
    for (const std::string& line : Lines()) {
      if (line.rfind(label, 0) == 0) return line;
    }
    return "";
  }
};

TEST_F(UserEditorTest, ChoosingAPlayer) {
  Type({"?", "1", "99", "-98", "Alice", "y", "", "Bob", "n"});
  EXPECT_EQ(UserEditor(ed), std::nullopt);
  EXPECT_EQ(u.kit.unread(), 0u);
  EXPECT_THAT(Lines(), Contains("Note that upper case is DIFFERENT than lower case in the search string."));
  EXPECT_EQ(Count("Invalid player number."), 3);
  EXPECT_EQ(After("Invalid player number."), "");
  EXPECT_EQ(Shown("<A> Name: "), "<A> Name:  (# 2)Alice");
  // A search that ends without a choice leaves the user editor.
  EXPECT_EQ(Lines().back(), "Not found.");
}

TEST_F(UserEditorTest, TheDisplayTranslatesItsCodes) {
  const struct {
    int last_day_on_offset;  // days before today
    int killed_by;
    int team;
    std::string day_line, killer_line, team_line;
  } cases[] = {
      {0, 0, 3, "<B> Last day on: today", "<C> Killed by: <No one>", "<N> Team [3]"},
      {4, kBob, 12, "<B> Last day on: 4 days ago", "<C> Killed by: Bob (# 3)", "<N> Team [12]"},
      {-3, -1, 0, "<B> Last day on: Will be allowed on in 3 days", "<C> Killed by: <Cabal>", "<N> Team [0]"},
      {0, -98, -2, "<B> Last day on: today", "<C> Killed by: <A person who has been deleted>", "<N> Team [2]"},
      {0, -99, 0, "<B> Last day on: today", "<C> Killed by: <To be initialized>", "<N> Team [0]"},
      {0, 1, 0, "<B> Last day on: today", "<C> Killed by: Unknown value: 1", "<N> Team [0]"},
      {0, 12, 0, "<B> Last day on: today", "<C> Killed by: Unknown value: 12", "<N> Team [0]"},
  };
  for (const auto& c : cases) {
    Data().UpdatePlayer(kAlice, [&](PlayerRecord& r) {
      r.set_last_day_on(game.Today - c.last_day_on_offset);
      r.set_killed_by(c.killed_by);
      r.set_team(c.team);
      r.set_holds(7);
      r.set_credits(1234.5f);
    });
    Edit(kAlice, {});
    EXPECT_EQ(Shown("<B>"), c.day_line);
    EXPECT_EQ(Shown("<C>"), c.killer_line);
    EXPECT_EQ(Shown("<N>"), c.team_line);
    EXPECT_EQ(Shown("<G>"), "<G> Total cargo holds:  7");
    EXPECT_EQ(Shown("<K>"), "<K> Credits:  1234.5");
    EXPECT_EQ(Shown("<D>"), "<D> Turns left: 30");
  }
  Data().UpdatePlayer(5, [](PlayerRecord& r) { r.set_name_length(0); });
  Edit(5, {});
  EXPECT_EQ(After("<A> Name: "), "<Player record inactive>");
  EXPECT_EQ(Lines().at(Lines().size() - 5), "[ENTER] - Edit another player/return to main menu");
}

TEST_F(UserEditorTest, FieldsStoreWhatIsTypedAndWarnAfterwards) {
  Data().UpdatePlayer(kAlice, [](PlayerRecord& r) {
    r.set_ore(30);
    r.set_organics(20);
    r.set_equipment(15);
  });
  Edit(kAlice, {"b", "?", "-3", "D", "", "f", "10000", "g", "60", "T", "40000", "12", "K", "99.5", "L", "7", "o", "3",
                "P", "4", "Q", "5"});
  const PlayerRecord a = Player(kAlice);
  EXPECT_EQ(a.last_day_on(), game.Today + 3);
  EXPECT_EQ(a.turns_left(), 30);
  EXPECT_EQ(a.fighters(), 10000);
  EXPECT_EQ(a.holds(), 60);
  EXPECT_EQ(a.ground_troops(), 12);
  EXPECT_EQ(a.credits(), 99.5f);
  EXPECT_EQ(a.last_sector(), 7);
  EXPECT_EQ(a.quarks(), 3);
  EXPECT_EQ(a.shields(), 4);
  EXPECT_EQ(a.cloaking(), 5);
  EXPECT_THAT(Lines(), Contains(::testing::StartsWith("Enter how many days ago they were on.")));
  EXPECT_EQ(After("Fighters? 10000"),
            "*** Warning ***  There is a 9999 fighter limit to this game, and having more can lead to problems.");
  // 65 units in 60 holds: both warnings, the hold limit first.
  EXPECT_EQ(After("Cargo holds? 60"),
            "*** Warning ***  There is a 50 cargo hold limit to this game, and having more can lead to problems.");
  EXPECT_EQ(Count("*** Warning *** Amount of cargo in holds is greater than to total cargo holds."), 1);
  EXPECT_EQ(After("Ground Troops? 40000"), "Must be from -32768 to 32767.");
  // Fields with an empty line first.
  EXPECT_EQ(After("Command (?=List)? K"), "");
  EXPECT_EQ(After("Command (?=List)? L"), "");
  EXPECT_EQ(After("Command (?=List)? D"), "Turns left? ");
}

TEST_F(UserEditorTest, CargoIsCheckedAgainstTheHoldsAsStored) {
  Edit(kAlice, {"H", "15", "I", "5", "J", "1", "G", "21"});
  const PlayerRecord a = Player(kAlice);
  EXPECT_EQ(a.ore(), 15);
  EXPECT_EQ(a.organics(), 5);
  EXPECT_EQ(a.equipment(), 1);
  // 21 units in 20 holds after J; 21 holds after G are enough.
  EXPECT_EQ(Count("*** Warning *** Amount of cargo in holds is greater than to total cargo holds."), 1);
  EXPECT_EQ(After("Equipment? 1"), "*** Warning *** Amount of cargo in holds is greater than to total cargo holds.");
}

TEST_F(UserEditorTest, TeamFieldsTakeEmptyAsZeroAndIgnoreOtherValues) {
  for (int t = 1; t <= 4; ++t) Data().Write(Data().map().last_planet_record + t, RawRecord());
  Data().UpdateSettings([](GameSettings& s) { s.set_team_record_count(4); });
  Data().UpdatePlayer(kAlice, [](PlayerRecord& r) {
    r.set_on_team(1);
    r.set_team(3);
  });
  Edit(kAlice, {"M", "2", "N", "5", "N", "-1"});
  EXPECT_EQ(Player(kAlice).on_team(), 1);
  EXPECT_EQ(Player(kAlice).team(), 3);
  Edit(kAlice, {"N", "4"});
  EXPECT_EQ(Player(kAlice).team(), 4);
  Edit(kAlice, {"m", "", "n", ""});
  EXPECT_EQ(Player(kAlice).on_team(), 0);
  EXPECT_EQ(Player(kAlice).team(), 0);

  // A team made on another node while the sysop types its number is there to be named.
  ClearScreen();
  Type({"2", "N"});
  u.kit.Meanwhile([&] { u.AddTeams(1); });
  Type({"5", "", ""});
  UserEditor(ed);
  EXPECT_EQ(u.kit.unread(), 0u);
  EXPECT_EQ(Player(kAlice).team(), 5);
}

TEST_F(UserEditorTest, ANameOfMoreThanFortyCharactersIsAskedAgain) {
  Data().UpdatePlayer(5, [](PlayerRecord& r) { r.set_name_length(0); });
  Edit(5, {"A", std::string(41, 'x'), std::string(40, 'y'), "a", ""});
  EXPECT_EQ(Player(5).name(), std::string(40, 'y'));
  EXPECT_EQ(After("New name? " + std::string(41, 'x')), "The name is limited to 40 characters.");
  EXPECT_EQ(Count("New name? "), 1);  // the empty answer changed nothing
}

TEST_F(UserEditorTest, KilledByEmptiesTheSectorUnlessZero) {
  u.AddPlayer(4, "Carol", 5);
  Edit(kAlice, {"C", "?", "-1"});
  EXPECT_THAT(Lines(), Contains(::testing::StartsWith("Enter the person's number or a search string.")));
  EXPECT_EQ(Player(kAlice).killed_by(), -1);
  EXPECT_EQ(Player(kAlice).sector(), 0);
  EXPECT_THAT(Occupants(5), ElementsAre(4));

  Edit(kAlice, {"C", "0"});
  EXPECT_EQ(Player(kAlice).killed_by(), 0);
  EXPECT_EQ(Player(kAlice).sector(), 0);

  // A search that finds nothing asks again; the number it finds is stored.
  Edit(4, {"C", "Zed", "Bo", "y"});
  EXPECT_EQ(After("Who killed him (?=Help)? Zed"), "Not found.");
  EXPECT_EQ(Player(4).killed_by(), kBob);
  EXPECT_TRUE(Occupants(5).empty());
  Edit(kBob, {"C", ""});
  EXPECT_EQ(Player(kBob).killed_by(), 0);
  EXPECT_EQ(Player(kBob).sector(), 6);
}

TEST_F(UserEditorTest, LocationMovesTheShipBetweenLists) {
  Edit(kAlice, {"E", "91", "-1", "6"});
  EXPECT_EQ(Count("Invalid sector number."), 2);
  EXPECT_EQ(Player(kAlice).sector(), 6);
  EXPECT_THAT(Occupants(6), ElementsAre(kAlice, kBob));
  EXPECT_TRUE(Occupants(5).empty());
  Edit(kAlice, {"E", "0"});
  EXPECT_EQ(Player(kAlice).sector(), 0);
  EXPECT_THAT(Occupants(6), ElementsAre(kBob));
}

TEST_F(UserEditorTest, AnInactiveRecordIsGivenNoLocation) {
  const int free_record = 4;
  const std::string before = FileBytes(kDataFileName);
  Edit(free_record, {"E", "7"});
  EXPECT_EQ(After("Location? 7"), "The player record is inactive: it has no ship to place.");
  EXPECT_EQ(FileBytes(kDataFileName), before);
}

TEST_F(UserEditorTest, WithNoFreeListCellTheEditorReturnsToTheGameAndNothingMoves) {
  // Every cell in use: ten ships for ten player records.
  for (int p = 4; p <= 11; ++p) u.AddPlayer(p, "Pilot " + std::to_string(p), 10);
  Data().UpdatePlayer(kAlice, [](PlayerRecord& r) { r.set_sector(0); });  // out of space, cell kept by a leak
  ClearScreen();
  u.random.AddRoll(1);
  Type({"U", "2", "E", "8"});
  RunEditor(game);
  const std::string error = "ERROR IN PLACING PEOPLE IN ROOMS - NOT ENOUGH ROOM!, LINE 7000";
  const auto lines = Lines();
  EXPECT_THAT(std::vector<std::string>(lines.end() - 4, lines.end()),
              ElementsAre("Location? 8", error, "", "Returning to Drifthaul..."));
  EXPECT_EQ(SysopLog().back(), error);
  EXPECT_EQ(Player(kAlice).sector(), 0);
  EXPECT_TRUE(Occupants(8).empty());
  // A ship in a list frees its own cell on the way.
  Edit(kBob, {"E", "8"});
  EXPECT_THAT(Occupants(8), ElementsAre(kBob));
  EXPECT_TRUE(Occupants(6).empty());
}

TEST_F(UserEditorTest, DeletionOnlyByAnExclamationMarkAlone) {
  Edit(kBob, {"!x", "!", "", "!", "n"});
  EXPECT_EQ(After("Command (?=List)? !x"), "Invalid command.  Enter ? for help.");
  EXPECT_EQ(Count("Delete Bob (Y/N)  [N]? "), 1);
  EXPECT_FALSE(Player(kBob).empty());

  Data().UpdatePlanet(2, [](PlanetRecord& p) { p.set_owner(kBob); });
  Edit(kBob, {"!", "y", "D", "?", "x"});
  EXPECT_EQ(After("Delete Bob (Y/N)  [N]? y"), "Deleting Bob...");
  EXPECT_TRUE(Player(kBob).empty());
  EXPECT_TRUE(Occupants(6).empty());
  EXPECT_EQ(Data().ReadPlanet(2).owner(), 0);  // the next player in his record does not inherit it
  EXPECT_EQ(After("Command (?=List)? D"), "No player selected.");
  EXPECT_EQ(After("Command (?=List)? ?"), "No player selected.");
  EXPECT_EQ(After("Command (?=List)? x"), "Invalid command.  Enter ? for help.");
}

TEST_F(UserEditorTest, ADeletionAsksAboutThePlayerAndDeletesNoOneElse) {
  // While the sysop is asked, Bob is deleted on another node and a newcomer
  // takes his record.
  ClearScreen();
  Type({"3", "!"});
  u.kit.Meanwhile([&] {
    Node other;
    RecordFile::Guard guard(other.game.Data().file(), kMaintenanceGuard);
    DeletePlayer(other.game, kBob, "Bob");
    other.game.Data().UpdatePlayer(kBob, [](PlayerRecord& r) { r.set_name("Nora"); });
  });
  Type({"y", "?", "", "4", "!", "y", "", ""});
  UserEditor(ed);
  EXPECT_EQ(After("Delete Bob (Y/N)  [N]? y"), "Bob is no longer in record 3: nothing was deleted.");
  EXPECT_EQ(After("Command (?=List)? ?"), "No player selected.");
  EXPECT_EQ(Player(kBob).name(), "Nora");
  // A record that holds no player has nobody to delete.
  EXPECT_EQ(After("Delete  (Y/N)  [N]? y"), "That record holds no player: nothing was deleted.");
  EXPECT_EQ(Count("Deleting Bob..."), 0);
}

TEST_F(UserEditorTest, EachAnswerChangesOnlyItsFieldOfTheRecordAsItStands) {
  ClearScreen();
  Type({"2", "K"});
  // Alice, on her own node, moves and spends a turn while the sysop types.
  u.kit.Meanwhile([&] {
    Node alice;
    alice.game.Data().UpdatePlayer(kAlice, [](PlayerRecord& r) {
      r.set_turns_left(r.turns_left() - 1);
      r.set_ore(4);
    });
  });
  Type({"5000", "", ""});
  UserEditor(ed);
  const PlayerRecord a = Player(kAlice);
  EXPECT_EQ(a.credits(), 5000);
  EXPECT_EQ(a.turns_left(), 29);
  EXPECT_EQ(a.ore(), 4);
}

}  // namespace
}  // namespace dh::testing
