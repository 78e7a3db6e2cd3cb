// The planet editor: choosing a planet, the display brought up to date, the
// fields and their warnings, deleting and creating.
#include "DHEDIT/editor_fixture.h"

namespace dh::testing {
namespace {

using ::testing::Contains;
using ::testing::ElementsAre;
using ::testing::Not;

class PlanetEditorTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    Data().UpdatePlanet(2, [&](PlanetRecord& p) {
      p.set_name("Terra Nova");
      for (const Commodity c : kPlanetGoods) {
        p.set_productivity(c, 10 * c);
        p.set_amount(c, c);
        p.set_amount_fraction(c, 0);
      }
      p.set_troops(25);
      p.set_owner(kAlice);
      p.set_last_update_day(game.Today);
      p.set_last_update_minute(600);
    });
    Data().UpdateSector(14, [](SectorRecord& s) { s.set_planet(2); });
  }
  // The planet editor with these answers, then Enter to leave it.
  void Run(std::initializer_list<std::string> answers) {
    ClearScreen();
    Type(answers);
    Type({""});
    EXPECT_EQ(PlanetEditor(ed), std::nullopt);
    EXPECT_EQ(u.kit.unread(), 0u);
  }
  PlanetRecord Planet(int k) { return Data().ReadPlanet(k); }
};

TEST_F(PlanetEditorTest, ChoosingAPlanet) {
  Data().UpdatePlanet(4, [](PlanetRecord& p) { p.set_name("Nova Prime"); });
  // Planet 2 opens through /14 and is left with Enter. Five bad choices follow, then "Nova" with
  // both matches declined, then "ova" with Terra Nova declined and Nova Prime taken. The search
  // thus matches inside a name as well as at its start.
  Run({"?", "/14", "", "/15", "/91", "/0", "6", "-1", "Nova", "n", "n", "ova", "n", "y", "", "3", ""});
  EXPECT_THAT(LinesAfter("What planet (?=help)? ?", 3),
              ElementsAre("Enter planet number, search string, or '/'+sector number",
                          "the planet is in (ie. /14 means the planet in sector 14).",
                          "Press [ENTER] to return to main menu."));
  EXPECT_EQ(After("What planet (?=help)? /15"), "There isn't a planet in that sector.");
  EXPECT_EQ(After("What planet (?=help)? /91"), "Invalid sector number.");
  EXPECT_EQ(After("What planet (?=help)? /0"), "Invalid sector number.");
  EXPECT_EQ(After("What planet (?=help)? 6"), "Invalid planet number.");
  EXPECT_EQ(After("What planet (?=help)? -1"), "Invalid planet number.");
  // A search declined for every match ends with "Not found."; names are offered in planet order.
  EXPECT_THAT(LinesAfter("What planet (?=help)? Nova", 3),
              ElementsAre("Terra Nova (Y/N)[Y]? n", "Nova Prime (Y/N)[Y]? n", "Not found."));
  EXPECT_EQ(After("What planet (?=help)? ova"), "Terra Nova (Y/N)[Y]? n");
  // Only /14 opened planet 2. Declined matches must not put its screen up.
  EXPECT_EQ(Count("<A> Name: Terra Nova (# 2)"), 1);
  EXPECT_THAT(Lines(), Contains("<A> Name: Nova Prime (# 4)"));
  // A free slot is shown as deleted.
  EXPECT_EQ(After("What planet (?=help)? 3"), "");
  EXPECT_THAT(Lines(), Contains("    <Deleted planet>"));
}

TEST_F(PlanetEditorTest, TheDisplayBringsTheGoodsUpToDate) {
  // Twelve days since the last look: ten days' production, up to ten days' worth.
  Data().UpdatePlanet(2, [&](PlanetRecord& p) { p.set_last_update_day(game.Today - 12); });
  // Ore starts at 1 and makes 10 a day. Twelve days would bring it to 121, but it stops at 10 x 10
  // = 100; quarks stop at 10 x 40 = 400 in the same way.
  Run({"2", ""});
  EXPECT_THAT(LinesAfter("What planet (?=help)? 2", 14),
              ElementsAre("", "Planet:", "<A> Name: Terra Nova (# 2)", "<B> Ore: 100", "<C> Org: 200",
                          "<D> Eqp: 300", "<Q> Qrk: 400", "    Productivity (units/day):",
                          "    <E> Ore: 10  <F> Org: 20  <G> Eqp: 30  <R> Qrk: 40", "<T> Troops: 25",
                          "<U> Belong to: Alice", "<!> Delete/Create this planet",
                          "[ENTER] = Edit another planet/Return to main menu", ""));
  // Showing the planet also writes it: the new amounts and today's stamp are in the record, so the
  // same days are not produced twice.
  const PlanetRecord p = Planet(2);
  EXPECT_EQ(p.amount(kOre), 100);
  EXPECT_EQ(p.amount(kQuarks), 400);
  EXPECT_EQ(p.last_update_day(), game.Today);
  EXPECT_EQ(p.last_update_minute(), 600);
  // An owner that is no player shows no name.
  for (int owner : {0, -1, 1, 50}) {
    Data().UpdatePlanet(2, [&](PlanetRecord& r) { r.set_owner(owner); });
    Run({"2", ""});
    EXPECT_THAT(Lines(), Contains("<U> Belong to: ")) << owner;
  }
}

TEST_F(PlanetEditorTest, TheFieldsAndTheirWarnings) {
  const struct {
    std::string command, prompt, answer;
    const char* warning;  // "" for none
  } cases[] = {
      {"b", "Ore? ", "-5", "*** Warning, should be positive ***"},
      {"C", "Org? ", "70", ""},
      {"D", "Eqp? ", "-1", "*** Warning, should be positive ***"},
      {"E", "Prod. of Ore? ", "3001", "*** Warning, the range is 0..3000"},
      {"F", "Prod. of Org? ", "-2", "*** Warning, the range is 0..3000"},
      {"G", "Prod. of Eqp? ", "3000", ""},
      {"Q", "Quarks?: ", "-9", ""},
      {"R", "Quark production?: ", "-4", ""},
      {"T", "Ground Troops?: ", "12", ""},
      {"U", "Troops belong to?: ", "-77", ""},
  };
  for (const auto& c : cases) {
    Run({"2", c.command, c.answer, ""});
    EXPECT_EQ(After(c.prompt + c.answer), c.warning) << c.command;
  }
  const PlanetRecord p = Planet(2);
  EXPECT_EQ(p.amount(kOre), -5);
  // Each display after a productivity below 1 keeps none of that good.
  EXPECT_EQ(p.amount(kOrganics), 0);
  EXPECT_EQ(p.amount(kEquipment), -1);
  EXPECT_EQ(p.productivity(kOre), 3001);
  EXPECT_EQ(p.productivity(kOrganics), -2);
  EXPECT_EQ(p.productivity(kEquipment), 3000);
  EXPECT_EQ(p.amount(kQuarks), 0);
  EXPECT_EQ(p.productivity(kQuarks), -4);
  EXPECT_EQ(p.troops(), 12);
  EXPECT_EQ(p.owner(), -77);
  // A whole amount keeps its fraction; the name; Enter and unknown commands change nothing.
  Data().UpdatePlanet(2, [](PlanetRecord& r) { r.set_amount_fraction(kOre, 2500); });
  Run({"2", "B", "", "B", "8", "A", std::string(41, 'x'), "Gaia", "x", "!x", ""});
  EXPECT_EQ(Planet(2).amount(kOre), 8);
  EXPECT_EQ(Planet(2).amount_fraction(kOre), 2500);
  EXPECT_EQ(Planet(2).name(), "Gaia");
  EXPECT_EQ(After("Name? " + std::string(41, 'x')), "Too long: 40 chars max.");
  EXPECT_EQ(Count("Invalid command.  Enter ? for help."), 2);
}

TEST_F(PlanetEditorTest, DeletingClearsEverySectorThatNamesThePlanet) {
  // Two sectors now name planet 2, the one from SetUp and this one, so stopping at the first match
  // would leave a dead link. Sector 31 names another planet and must keep it.
  Data().UpdateSector(30, [](SectorRecord& s) { s.set_planet(2); });
  Data().UpdateSector(31, [](SectorRecord& s) { s.set_planet(3); });
  Run({"2", "!", ""});
  EXPECT_THAT(Lines(), Contains("Deleting planet... deleted."));
  EXPECT_EQ(Sector(14).planet(), 0);
  EXPECT_EQ(Sector(30).planet(), 0);
  EXPECT_EQ(Sector(31).planet(), 3);
  // Deletion only empties the name, which is what marks a slot as free; the other fields stay in
  // the record.
  const PlanetRecord p = Planet(2);
  EXPECT_EQ(p.name_length(), 0);
  EXPECT_EQ(p.troops(), 25);
  EXPECT_EQ(p.owner(), kAlice);
}

TEST_F(PlanetEditorTest, CreatingInAFreeSlotKeepsWhatTheSlotHeld) {
  // After the deletion come three attempts: the first is dropped at the name, the second at the
  // sector after a refused long name, and the third goes through once sectors 0 and 91 are
  // refused.
  Run({"2", "!", "!", "", "!", std::string(41, 'y'), "New Eden", "", "!", "Gaia", "0", "91", "7", ""});
  EXPECT_EQ(Count("Creating planet"), 3);
  EXPECT_THAT(Lines(), Contains("You are limited to 40 characters."));
  EXPECT_EQ(Count("Invalid sector number."), 2);
  EXPECT_EQ(Count("There is already a planet there!"), 0);
  // The Union is no bar to the editor; the old goods and troops are still there.
  const PlanetRecord p = Planet(2);
  EXPECT_EQ(p.name(), "Gaia");
  EXPECT_EQ(p.troops(), 25);
  EXPECT_EQ(p.amount(kOre), 1);
  EXPECT_EQ(Sector(7).planet(), 2);
  EXPECT_EQ(Sector(14).planet(), 0);
  // A sector with a planet is refused.
  Run({"3", "!", "Eden", "7", "", ""});
  EXPECT_EQ(After("What sector do you wish to put it in? 7"), "There is already a planet there!");
  EXPECT_EQ(Planet(3).name_length(), 0);
}

TEST_F(PlanetEditorTest, ASlotBoughtMeanwhileIsNotTakenAgain) {
  ClearScreen();
  Type({"3", "!", "Eden"});
  // A caller on another node buys a planet into slot 3 while the sysop chooses the sector.
  u.kit.Meanwhile([&] {
    Data().UpdatePlanet(3, [](PlanetRecord& p) { p.set_name("Bought"); });
    Data().UpdateSector(40, [](SectorRecord& s) { s.set_planet(3); });
  });
  Type({"41", "", ""});
  PlanetEditor(ed);
  EXPECT_EQ(u.kit.unread(), 0u);
  EXPECT_THAT(Lines(), Contains("Planet # 3 is no longer free."));
  EXPECT_EQ(Planet(3).name(), "Bought");
  EXPECT_EQ(Sector(41).planet(), 0);
}

}  // namespace
}  // namespace dh::testing
