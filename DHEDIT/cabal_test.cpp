// The Cabal editor: the list and its clean-up of shared locations, moving a
// group (combining, clearing a player's fighters, aborting), its size and
// notes, and the goal of the wandering groups.
#include "DHEDIT/editor_fixture.h"

namespace dh::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

class CabalEditorTest : public EditorTest {
 protected:
  // The Cabal editor with these answers, then Enter to leave it.
  void Run(std::initializer_list<std::string> answers) {
    ClearScreen();
    Type(answers);
    Type({""});
    EXPECT_EQ(CabalEditor(ed), std::nullopt);
    EXPECT_EQ(u.kit.unread(), 0u);
  }
  void Group(int g, int location, int goal = 0) {
    Data().UpdateSector(g, [&](SectorRecord& r) {
      r.set_cabal_location(location);
      r.set_cabal_goal(goal);
    });
  }
  int Location(int g) { return Sector(g).cabal_location(); }
  // The list's line of group g (the last list shown).
  std::string ListLine(int g) const {
    const auto lines = Lines();
    for (auto it = lines.rbegin(); it != lines.rend(); ++it) {
      if (*it == "===== ======== ==== ====  ====") return *(it.base() + (g - 1));
    }
    return "";
  }
  // Every sector's fighters and owner, to show that nothing changed.
  std::vector<std::pair<int, int>> Garrisons() {
    std::vector<std::pair<int, int>> all;
    for (int s = 1; s <= Data().map().sectors(); ++s) all.emplace_back(Sector(s).fighters(), Sector(s).fighter_owner());
    return all;
  }
};

TEST_F(CabalEditorTest, TheListKeepsTheLowerOfTwoGroupsInOneSector) {
  Group(1, 85);
  Guard(85, 3000, -1);
  Group(2, 83);
  Guard(83, 500, -5);
  Group(4, 20, 40);
  Guard(20, 120, -1);
  Group(7, 20);
  Group(8, 30);  // a sector a player holds: the group has no fighters
  Guard(30, 15, kAlice);
  Run({});
  EXPECT_THAT(Lines(), ElementsAre("", "Group Location Size Goal  Type", "===== ======== ==== ====  ====",
                                   "  1      85    3000       Defense", "  2      83     500       Defense",
                                   "  3    <Does not exist>", "  4      20     120   40  Wandering",
                                   "  5    <Does not exist>", "  6    <Does not exist>",
                                   "  7    <Does not exist>", "  8      30       0       Attack",
                                   "  9    <Does not exist>", "[ENTER] = Exit Cabal editor", "",
                                   "Which group to edit (? = list)? "));
  EXPECT_EQ(Location(7), 0);
  EXPECT_EQ(Location(4), 20);
  EXPECT_EQ(Sector(20).fighters(), 120);
}

TEST_F(CabalEditorTest, ChoosingAGroupAndASector) {
  Run({"?", "0", "10", "x", "3", "91", "0", "", "", ""});
  EXPECT_EQ(Count("===== ======== ==== ====  ===="), 3);  // on entry, after "?", after the edit
  EXPECT_EQ(Count("Invalid group number. Must be 1 - 9!"), 3);
  EXPECT_EQ(After("  Location? 91"), "    Valid sector numbers are between 1 and 90.");
  EXPECT_EQ(After("  Location? 0"), "    Valid sector numbers are between 1 and 90.");
  EXPECT_THAT(Lines(), Contains("Group 3:"));
  EXPECT_EQ(Location(3), 0);
}

TEST_F(CabalEditorTest, MovingOntoTheCabalCombinesOrAborts) {
  Group(2, 83);
  Guard(83, 500, -1);
  Group(5, 40, 60);
  Guard(40, 80, -1);
  // Enter and "a..." abort: nothing changes, and the list is not shown again.
  for (const char* abort : {"", "abort", "A"}) {
    const auto before = Garrisons();
    Run({"5", "83", abort});
    EXPECT_THAT(Lines(), Contains("    Cabal in that sector.  <C>ombine groups or <A>bort [A]? " + std::string(abort)));
    EXPECT_EQ(Count("===== ======== ==== ====  ===="), 1) << abort;
    EXPECT_EQ(Garrisons(), before);
    EXPECT_EQ(Location(5), 40);
  }
  // Onto its own sector the move changes nothing.
  auto before = Garrisons();
  Run({"5", "40", "C", "", ""});
  EXPECT_EQ(Garrisons(), before);
  EXPECT_EQ(Location(5), 40);
  // Onto group 2: the fighters add up, and the refresh leaves group 2 there.
  Run({"5", "83", "c", "", ""});
  EXPECT_EQ(Sector(83).fighters(), 580);
  EXPECT_EQ(Sector(83).fighter_owner(), -1);
  EXPECT_EQ(Sector(40).fighters(), 0);
  EXPECT_EQ(Sector(40).fighter_owner(), 0);
  EXPECT_EQ(Location(2), 83);
  EXPECT_EQ(Location(5), 0);
  EXPECT_EQ(ListLine(5), "  5    <Does not exist>");
  EXPECT_EQ(Sector(5).cabal_goal(), 60);
}

TEST_F(CabalEditorTest, MovingOntoSomeoneElsesFightersClearsThemFirst) {
  const struct {
    int owner;
    std::string line;
  } owners[] = {
      {kAlice, "    There are 40 fighters belonging to Alice in that sector."},
      {0, "    There are 40 fighters belonging to (nobody) in that sector."},
      {50, "    There are 40 fighters belonging to <unknown #50> in that sector."},
  };
  for (const auto& o : owners) {
    Group(6, 0);
    Guard(25, 40, o.owner);
    Run({"6", "25", ""});  // Enter aborts
    EXPECT_THAT(Lines(), Contains(o.line));
    EXPECT_EQ(Sector(25).fighters(), 40);
    EXPECT_EQ(Location(6), 0);
    // A group that did not exist starts with no fighters until its size is set.
    Run({"6", "25", "D", ""});
    EXPECT_THAT(Lines(), Contains("    <D>elete player's fighters or <A>bort [A]? D"));
    EXPECT_EQ(Sector(25).fighters(), 0);
    EXPECT_EQ(Sector(25).fighter_owner(), -1);
    EXPECT_EQ(Location(6), 25);
    EXPECT_EQ(ListLine(6), "  6      25       0       Attack");
  }
}

TEST_F(CabalEditorTest, AGroupCarriesOnlyTheCabalsFighters) {
  // Alice destroyed group 3 and holds its sector: the move leaves her garrison.
  Group(3, 30);
  Guard(30, 15, kAlice);
  Run({"3", "31", "", ""});
  EXPECT_EQ(Sector(30).fighters(), 15);
  EXPECT_EQ(Sector(30).fighter_owner(), kAlice);
  EXPECT_EQ(Sector(31).fighter_owner(), -1);
  EXPECT_EQ(Sector(31).fighters(), 0);
  EXPECT_EQ(Location(3), 31);
  // A group without fighters takes the Cabal's mark along.
  Run({"3", "33", "", ""});
  EXPECT_EQ(Sector(31).fighter_owner(), 0);
  EXPECT_EQ(Sector(33).fighter_owner(), -1);
  EXPECT_EQ(Location(3), 33);
  // Combined beyond a 16-bit count: refused, nothing changes.
  Guard(31, 30000, -1);
  Group(4, 32);
  Guard(32, 3000, -1);
  const auto before = Garrisons();
  Run({"4", "31", "C"});
  EXPECT_THAT(Lines(), Contains("    Together they would be more than 32767 fighters."));
  EXPECT_EQ(Garrisons(), before);
  EXPECT_EQ(Location(4), 32);
}

TEST_F(CabalEditorTest, WhatStandsThereIsAskedAboutAgainWhenItChangedMeanwhile) {
  Group(6, 50);
  Guard(50, 45, -1);
  Guard(60, 70, -1);
  ClearScreen();
  Type({"6", "60"});
  // While the sysop reads the question, Bob destroys the Cabal there and stations 12 of his own.
  u.kit.Meanwhile([&] { Guard(60, 12, kBob); });
  Type({"C", "D", "", ""});
  CabalEditor(ed);
  EXPECT_EQ(u.kit.unread(), 0u);
  EXPECT_THAT(Lines(), Contains("    There are 12 fighters belonging to Bob in that sector."));
  EXPECT_EQ(Sector(60).fighters(), 45);
  EXPECT_EQ(Sector(60).fighter_owner(), -1);
  EXPECT_EQ(Sector(50).fighters(), 0);
  EXPECT_EQ(Location(6), 60);
}

TEST_F(CabalEditorTest, SizeNotesAndGoals) {
  const struct {
    int group;
    int size;
    const char* note;  // "" for none
  } cases[] = {
      {4, 120, "    Note: The new goal of this group will be set to sector 83"},
      {3, 49, "    Note: The new goal of this group will be set to sector 83"},
      {5, 75, ""},
      {7, 30, ""},
      {9, 51, "    Note: This group will aim for sector 83"},
      {6, 19, "    Note: This group will aim for sector 83"},
      {2, 5000, ""},
  };
  for (const auto& c : cases) {
    Group(c.group, 40 + c.group);
    Guard(40 + c.group, 60, -1);
    if (c.group >= 3 && c.group <= 5) {
      Run({std::to_string(c.group), "", std::to_string(c.size), "77"});
      EXPECT_EQ(Sector(c.group).cabal_goal(), 77) << c.group;
    } else {
      // No goal question for the other kinds.
      Run({std::to_string(c.group), "", std::to_string(c.size)});
      EXPECT_THAT(Lines(), Not(Contains("  Goal? ")));
    }
    EXPECT_EQ(Sector(40 + c.group).fighters(), c.size) << c.group;
    const std::string size_line = "  Size? " + std::to_string(c.size);
    EXPECT_EQ(After(size_line), *c.note ? c.note : (c.group >= 3 && c.group <= 5 ? "  Goal? 77" : ""))
        << c.group;
  }
  // The goal's range.
  Run({"3", "", "", "0", "91", "12"});
  EXPECT_EQ(Count("    Valid sector numbers are between 1 and 90."), 2);
  EXPECT_EQ(Sector(3).cabal_goal(), 12);
}

TEST_F(CabalEditorTest, ASizeNeedsASectorTheGroupHolds) {
  Group(5, 0);
  Group(8, 30);
  Guard(30, 15, kAlice);
  const auto before = Garrisons();
  Run({"5", "", "100", "", "8", "", "40"});
  EXPECT_EQ(Count("Move the group to a sector first."), 2);
  EXPECT_THAT(Lines(), Not(Contains("    Note: The new goal of this group will be set to sector 83")));
  EXPECT_EQ(Garrisons(), before);
}

}  // namespace
}  // namespace dh::testing
