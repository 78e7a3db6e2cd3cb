// The sector editor: the display, warps, port and fighters, and the route
// dialogue.
#include "DHEDIT/editor_fixture.h"

namespace dh::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

// Drives the sector editor with typed input and checks the screen lines, the stored sector records
// and the sysop log. Edit opens one sector, types the commands and adds two Enters, the first
// leaving the command prompt and the second the sector question. Its check for unread input
// catches a dialogue that ends sooner than the script expects. The fixture's sectors form a ring,
// in which sector 6 leads to 7 and 5, and the tests change single records before they open the
// editor.
class SectorEditorTest : public EditorTest {
 protected:
  // The sector editor on sector s: the commands typed, then Enter twice.
  void Edit(int s, std::initializer_list<std::string> commands) {
    ClearScreen();
    u.kit.Type(std::to_string(s));
    Type(commands);
    Type({"", ""});
    EXPECT_EQ(SectorEditor(ed), std::nullopt);
    EXPECT_EQ(u.kit.unread(), 0u);
  }
};

TEST_F(SectorEditorTest, TheDisplay) {
  u.AddPlayer(4, "Carol", 6);
  // Warp 3 is free in the ring, so 44 must appear at <C> while <A> and <B> keep the ring's 7 and
  // 5.
  Data().UpdateSector(6, [](SectorRecord& r) {
    r.set_warp(3, 44);
    r.set_planet(2);
  });
  // A free cell leaks into the list's end: the lists are rebuilt before
  // they are shown.
  Data().UpdatePlayer(kBob, [](PlayerRecord& r) { r.set_occupant_next(5); });
  Data().UpdatePlanet(2, [](PlanetRecord& r) { r.set_name("Terra Nova"); });
  Guard(6, 120, kBob);
  Edit(6, {});
  // Both people are listed although Bob's link led to cell 5: the rebuilt list comes from the
  // sectors stored with the players.
  EXPECT_THAT(LinesFrom("Sector: 6", 19),
              ElementsAre("Sector: 6", "    Warps lead to:", "<A>   7", "<B>   5", "<C>   44", "<D>   0", "<E>   0",
                          "<F>   0", "<G> Port in sector: None", "<H> Fighters in sector: 120",
                          "       (Belong to: Bob (# 3))", "    People in sector:", "      Bob(# 3)",
                          "      Carol(# 4)", "    Planet in sector: Terra Nova",
                          "<I> Display shortest route between two sectors", "",
                          "[ENTER] - Get another sector/Return to main menu", ""));
  EXPECT_THAT(SysopLog(), Contains(::testing::HasSubstr(" The occupant list of sector 6 holds cell 5, which is "
                                                        "free: every occupant list rebuilt from the players' sectors")));

  // Every kind of owner that is no player: none, the Cabal by any negative number, record 1, and
  // 12, the first number past the player records.
  const struct {
    int owner;
    const char* line;
  } owners[] = {{0, "       (Belong to:  <No one>)"},
                {-1, "       (Belong to: the Cabal)"},
                {-5, "       (Belong to: the Cabal)"},
                {1, "       (Belong to: Invalid player number:  1)"},
                {12, "       (Belong to: Invalid player number:  12)"}};
  for (const auto& o : owners) {
    Guard(7, 10, o.owner);
    Edit(7, {});
    EXPECT_THAT(Lines(), Contains(o.line)) << o.owner;
    EXPECT_THAT(Lines(), Contains("        None"));
  }
  Edit(1, {});
  EXPECT_THAT(Lines(), Contains("<G> Port in sector: # 1 (Sol)"));
  ClearScreen();
  // There are 90 sectors, so 91 is refused and the question comes again; the empty answer then
  // leaves the editor.
  Type({"91", ""});
  SectorEditor(ed);
  EXPECT_EQ(After("Sector number ([ENTER] quits)? 91"), "Invalid sector number.");
}

TEST_F(SectorEditorTest, WarpsAndPortAreStoredUnchecked) {
  // Enter after "a" keeps warp 1 at 7, while 600 and -4 are stored although no such sectors exist.
  // Each of the three commands warns once, whether or not it changes anything.
  Edit(6, {"a", "", "C", "600", "f", "-4", "Z"});
  EXPECT_EQ(Sector(6).warp(1), 7);
  EXPECT_EQ(Sector(6).warp(3), 600);
  EXPECT_EQ(Sector(6).warp(6), -4);
  EXPECT_EQ(Count("*** Warning ***  I don't recommend changing this value"), 3);
  EXPECT_EQ(After("Command (?=List)? Z"), "Invalid command.  Enter ? for help");

  // Port 3 does not exist, "Mars" is not found and Sol is declined.
  Edit(6, {"G", "3", "Mars", "Sol", "n", ""});
  // Three answers are refused, and the fourth prompt, with its own warning, takes the Enter that
  // leaves the port alone.
  EXPECT_EQ(Count("Invalid port number"), 3);
  EXPECT_EQ(Count("*** Warning ***  I don't recommend changing this"), 4);
  EXPECT_EQ(Sector(6).port(), 0);
  // The search text "S" finds Sol, and "y" accepts it.
  Edit(6, {"G", "S", "y"});
  EXPECT_EQ(Sector(6).port(), 1);
}

TEST_F(SectorEditorTest, FightersAndTheirOwner) {
  // Each case gives the fighters and owner before, the answers typed after "H", and the fighters
  // and owner expected in the record. The two Enters that leave the editor are added in the loop.
  const struct {
    const char* what;
    int fighters, owner;  // before
    std::vector<std::string> typed;
    int fighters_after, owner_after;
  } cases[] = {
      {"empty without fighters changes nothing", 0, 0, {""}, 0, 0},
      {"empty with fighters keeps them and asks the owner", 50, kBob, {"", "Alice", "y"}, 50, kAlice},
      {"an empty owner keeps one", 50, kBob, {"70", ""}, 70, kBob},
      {"0 clears the owner", 50, kBob, {"0"}, 0, 0},
      {"negative is refused", 50, kBob, {"-1"}, 50, kBob},
      {"the Cabal by -1", 0, 0, {"10000", "?", "1", "0", "-2", "12", "-1"}, 10000, kCabal},
      {"without an owner the dialogue starts again", 0, 0, {"30", "", "", "3"}, 30, kBob},
  };
  for (const auto& c : cases) {
    // Sets the starting state anew, so no case depends on what the one before left in sector 8.
    Guard(8, c.fighters, c.owner);
    ClearScreen();
    u.kit.Type("8");
    u.kit.Type("H");
    // The answers are in a vector, which Edit's initializer list cannot take, so the loop types
    // the dialogue itself.
    for (const auto& t : c.typed) u.kit.Type(t);
    Type({"", ""});
    SectorEditor(ed);
    EXPECT_EQ(u.kit.unread(), 0u) << c.what;
    EXPECT_EQ(Sector(8).fighters(), c.fighters_after) << c.what;
    EXPECT_EQ(Sector(8).fighter_owner(), c.owner_after) << c.what;
  }
  // In the last case the fighters were asked again and Enter kept them.
  EXPECT_EQ(Count("Number of fighters in the sector? "), 1);
  Guard(8, 0, 0);
  ClearScreen();
  // Two visits to the command: the first goes through the warning, the help and a refused owner
  // before the Cabal is chosen, the second is ended at once by a negative number.
  Type({"8", "H", "10000", "?", "1", "-1", "H", "-1", "", ""});
  SectorEditor(ed);
  EXPECT_THAT(LinesFrom("Number of fighters in the sector? 10000", 6),
              ElementsAre("Number of fighters in the sector? 10000", "",
                          "*** Warning ***  There is a maximum value of 9999 fighters allowed in a sector",
                          "Who do they belong to?", "Enter a search string or number (?=help)? ?",
                          "Enter search string or player number.  -1 = the Cabal.  [ENTER] = No one"));
  EXPECT_EQ(After("Enter a search string or number (?=help)? 1"), "Invalid player number");
  EXPECT_EQ(After("Number of fighters in the sector? -1"), "Invalid value");

  // Enter keeps a number above the limit, and the warning says so all the same.
  Guard(8, 12000, kBob);
  ClearScreen();
  // The first Enter keeps the 12000 fighters, the second keeps Bob as their owner, and the last
  // two leave the editor.
  Type({"8", "H", "", "", "", ""});
  SectorEditor(ed);
  EXPECT_EQ(u.kit.unread(), 0u);
  EXPECT_THAT(LinesFrom("Number of fighters in the sector? ", 4),
              ElementsAre("Number of fighters in the sector? ", "",
                          "*** Warning ***  There is a maximum value of 9999 fighters allowed in a sector",
                          "Who do they belong to?"));
  EXPECT_EQ(Sector(8).fighters(), 12000);
  EXPECT_EQ(Sector(8).fighter_owner(), kBob);
}

TEST_F(SectorEditorTest, TheShortestRoute) {
  // A shortcut from 2 to 7 beside the ring; sector 40 cut off.
  Data().UpdateSector(2, [](SectorRecord& r) { r.set_warp(3, 7); });
  // Sector 40 is reached in the ring only from 39 by warp 1 and from 41 by warp 2. With both set
  // to 0 nothing leads there, though its own warps are untouched.
  Data().UpdateSector(39, [](SectorRecord& r) { r.set_warp(1, 0); });
  Data().UpdateSector(41, [](SectorRecord& r) { r.set_warp(2, 0); });
  // The first route refuses 0 and 91 and then goes from 1 to 7. The second "I" tries 4 to 4 and 1
  // to 40, both errors that start the questions again, and then 3 with Enter at the second
  // question, which leaves the dialogue.
  Edit(5, {"I", "0", "1", "91", "7", "I", "4", "4", "1", "40", "3", ""});
  const auto lines = Lines();
  EXPECT_EQ(Count("Invalid sector number."), 2);
  EXPECT_THAT(lines, Contains("Computing shortest path.The shortest path between sector 1 and 7 is:"));
  // The ring alone would give 1 - 2 - 3 - 4 - 5 - 6 - 7; the shortcut makes it two steps.
  EXPECT_EQ(After("Computing shortest path.The shortest path between sector 1 and 7 is:"), " 1 - 2 - 7");
  EXPECT_THAT(lines, Contains("Computing shortest path.There was an error in calculations!"));
  EXPECT_THAT(lines, Contains("Computing shortest path.*** Error - Sector path not found - from sector 1 to sector 40"));
  EXPECT_EQ(After("Computing shortest path.*** Error - Sector path not found - from sector 1 to sector 40"),
            "There was an error in calculations!");
  // After an error the dialogue starts again; Enter there leaves it.
  EXPECT_EQ(After("Computing shortest path.There was an error in calculations!"), "From what sector? 1");
  EXPECT_THAT(LinesFrom("From what sector? 3", 4),
              ElementsAre("From what sector? 3", "To what sector? ", "", "Command (?=List)? "));
  // Only the missing route is logged. Equal ends give the error on the screen and leave no entry.
  EXPECT_THAT(SysopLog(), ElementsAre("*** Error - Sector path not found - from sector 1 to sector 40"));
}

}  // namespace
}  // namespace dh::testing
