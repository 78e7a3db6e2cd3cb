// The planet editor: a planet's goods brought up to date and shown, every
// field, and deleting or creating a planet. A planet and the sector that
// holds it change under both their locks, as buying and destroying one in
// the game do.
#include "DH2SUB/dialogue.h"
#include "DH2SUB/menu.h"
#include "DH2SUB/planet_stock.h"
#include "DH2SUB/typed_number.h"
#include "DHEDIT/editor.h"
#include "store/num.h"

namespace dh {
namespace {

// Asks for a planet, shows its record and runs a one-key menu on it, until Enter is given in place
// of a planet. Only the planet's number passes from command to command; each command writes its
// change straight to the stored record, so leaving the menu has nothing to save. Showing the
// planet is itself a write, since it first brings the goods up to date. A name length of 0 marks a
// free slot, and the same key deletes or creates depending on that length. Creating rechecks the
// slot and the sector when it writes, because other nodes may change them while the sysop is
// typing.
constexpr int kMostProductivity = 3000;

// The planet's command prompt ends with Enter: another planet.
struct AnotherPlanet {};
using Command = std::optional<AnotherPlanet>;

// The record returned by the update is the one displayed, so screen and store agree. With 10 units
// of ore a day and twelve days since the last update, ore shows as 100, ten days' worth, and 100
// is stored.
void ShowPlanetScreen(Editor& ed, int n) {
  const PlanetRecord p = UpdatePlanet(ed.game, n);
  EditorShowLine(ed, "");
  EditorShowLine(ed, "Planet:");
  // A free slot still lists the fields below, because deleting clears only the name length.
  if (p.name_length() == 0) {
    EditorShowLine(ed, "    <Deleted planet>");
  } else {
    EditorShowLine(ed, "<A> Name: " + p.name() + " (#" + Num(n) + ")");
  }
  EditorShowLine(ed, "<B> Ore:" + Num(p.amount(kOre)));
  EditorShowLine(ed, "<C> Org:" + Num(p.amount(kOrganics)));
  EditorShowLine(ed, "<D> Eqp:" + Num(p.amount(kEquipment)));
  EditorShowLine(ed, "<Q> Qrk:" + Num(p.amount(kQuarks)));
  EditorShowLine(ed, "    Productivity (units/day):");
  EditorShowLine(ed, "    <E> Ore:" + Num(p.productivity(kOre)) + "  <F> Org:" + Num(p.productivity(kOrganics)) +
                         "  <G> Eqp:" + Num(p.productivity(kEquipment)) + "  <R> Qrk:" + Num(p.productivity(kQuarks)));
  EditorShowLine(ed, "<T> Troops:" + Num(p.troops()));
  // The owner can be any number, such as 0 or -77, so it is checked before a player record is
  // read; one that is no player leaves the name blank.
  EditorShowLine(ed, "<U> Belong to: " + (ed.Map().IsPlayer(p.owner()) ? ed.Data().ReadPlayer(p.owner()).name() : ""));
  EditorShowLine(ed, "<!> Delete/Create this planet");
  EditorShowLine(ed, "[ENTER] = Edit another planet/Return to main menu");
}

// A whole number typed and stored with set; the warning when it lies
// outside lowest ... highest.
std::function<Command(Game&)> Field(Editor& ed, int n, const char* prompt, bool new_line_first,
                                    std::function<void(PlanetRecord&, int)> set, int lowest = kLowestInt,
                                    int highest = kHighestInt, const char* warning = "") {
  // The returned function runs long after Field has ended, so all but the editor is captured by
  // value.
  return [&ed, n, prompt, new_line_first, set, lowest, highest, warning](Game&) -> Command {
    const std::optional<int> value = AskWhole(ed, prompt, {.new_line_first = new_line_first});
    if (!value) return std::nullopt;
    // The value is stored before the range is looked at: -5 for ore is kept and the warning merely
    // follows it.
    ed.Data().UpdatePlanet(n, [&](PlanetRecord& p) { set(p, *value); });
    if (*value < lowest || *value > highest) EditorShowLine(ed, warning);
    return std::nullopt;
  };
}

// Only whole units are replaced. Typing 8 over a stock with a fraction of 2500 leaves 8 and that
// same 2500.
std::function<Command(Game&)> Amount(Editor& ed, int n, Commodity c, const char* prompt) {
  return Field(
      ed, n, prompt, true, [c](PlanetRecord& p, int v) { p.set_amount(c, v); }, 0, kHighestInt,
      "*** Warning, should be positive ***");
}

// 3000 passes quietly and 3001 draws the warning, yet both are stored. A productivity below 1
// empties that good at the next display.
std::function<Command(Game&)> Productivity(Editor& ed, int n, Commodity c, const char* prompt) {
  return Field(
      ed, n, prompt, false, [c](PlanetRecord& p, int v) { p.set_productivity(c, v); }, 0, kMostProductivity,
      "*** Warning, the range is 0..3000");
}

// Every sector is scanned because more than one can name the same planet; if 14 and 30 both hold
// planet 2, both are cleared.
void DeletePlanet(Editor& ed, int n) {
  EditorShowLine(ed, "");
  EditorShowText(ed, "Deleting planet...");
  for (int s = 1; s <= ed.Map().sectors(); ++s) {
    if (ed.Data().ReadSector(s).planet() != n) continue;
    ed.Data().UpdateSector(s, [&](SectorRecord& r) {
      // Tested again inside the update, since another node may have put a different planet here
      // after the read above.
      if (r.planet() == n) r.set_planet(0);
    });
  }
  // The name goes last. Once its length is 0 the slot can be reused, and a planet created in it
  // during the scan could lose its sector link again.
  ed.Data().UpdatePlanet(n, [](PlanetRecord& p) { p.set_name_length(0); });
  EditorShowLine(ed, " deleted.");
}

// The free slot n named and put into a sector without a planet; the rest
// of the record keeps what the slot held.
void CreatePlanet(Editor& ed, int n) {
  EditorShowLine(ed, "");
  EditorShowLine(ed, "Creating planet");
  // Enter at the name gives up before anything has been written.
  const std::optional<std::string> name = AskName(ed, "Name? ", "You are limited to 40 characters.");
  if (!name) return;
  for (;;) {
    // Numbers outside the map are refused within the question itself: 0 and 91 each bring the
    // message and another try, while Enter abandons the creation.
    const std::optional<int> s = AskWhole(ed, "What sector do you wish to put it in? ",
                                          {.lowest = 1,
                                           .highest = ed.Map().sectors(),
                                           .range_message = "Invalid sector number.",
                                           .new_line_first = true});
    if (!s) return;
    enum { kMade, kSectorHasOne, kSlotTaken } made = kMade;
    const RecordMap& map = ed.Map();
    // Both records are checked and written in one update. The slot was free when the command
    // began, but the sysop's answers take time, and a caller may have bought a planet into it
    // since.
    ed.Data().UpdateBothAs<SectorRecord, PlanetRecord>(map.Sector(*s), map.Planet(n),
                                                       [&](SectorRecord& sector, PlanetRecord& p) {
                                                         if (sector.planet() != 0) {
                                                           made = kSectorHasOne;
                                                         } else if (p.name_length() != 0) {
                                                           made = kSlotTaken;
                                                         } else {
                                                           sector.set_planet(n);
                                                           p.set_name(*name);
                                                         }
                                                       });
    if (made == kMade) return;
    // An occupied sector only needs another choice, so the loop goes on with the same name. A
    // taken slot ends the command, since n is fixed and no other sector would help.
    if (made == kSlotTaken) {
      EditorShowLine(ed, "Planet #" + Num(n) + " is no longer free.");
      return;
    }
    EditorShowLine(ed, "There is already a planet there!");
  }
}

void EditPlanet(Editor& ed, int n) {
  // Wraps a plain function as a menu command. Its empty result keeps the menu running; only
  // Enter's row yields AnotherPlanet and ends it.
  auto run = [&ed, n](void (*command)(Editor&, int)) {
    return [&ed, n, command](Game&) -> Command {
      command(ed, n);
      return std::nullopt;
    };
  };
  const Menu<AnotherPlanet> commands{
      .rows =
          {
              {'\r', "", kAlways, Goto(AnotherPlanet{})},
              {'?', "", kAlways, run(ShowPlanetScreen)},
              {'A', "", kAlways, run([](Editor& editor, int planet) {
                 const std::optional<std::string> name = AskName(editor, "Name? ", "Too long: 40 chars max.");
                 if (name) editor.Data().UpdatePlanet(planet, [&](PlanetRecord& p) { p.set_name(*name); });
               })},
              {'B', "", kAlways, Amount(ed, n, kOre, "Ore? ")},
              {'C', "", kAlways, Amount(ed, n, kOrganics, "Org? ")},
              {'D', "", kAlways, Amount(ed, n, kEquipment, "Eqp? ")},
              {'E', "", kAlways, Productivity(ed, n, kOre, "Prod. of Ore? ")},
              {'F', "", kAlways, Productivity(ed, n, kOrganics, "Prod. of Org? ")},
              {'G', "", kAlways, Productivity(ed, n, kEquipment, "Prod. of Eqp? ")},
              {'Q', "", kAlways, Field(ed, n, "Quarks?: ", false, [](PlanetRecord& p, int v) { p.set_amount(kQuarks, v); })},
              {'R', "", kAlways,
               Field(ed, n, "Quark production?: ", false, [](PlanetRecord& p, int v) { p.set_productivity(kQuarks, v); })},
              {'T', "", kAlways, Field(ed, n, "Ground Troops?: ", false, [](PlanetRecord& p, int v) { p.set_troops(v); })},
              {'U', "", kAlways,
               Field(ed, n, "Troops belong to?: ", false, [](PlanetRecord& p, int v) { p.set_owner(v); })},
              {'!', "", kAlways, run([](Editor& editor, int planet) {
                 // The record is read afresh at each keypress, so pressing "!" twice first deletes
                 // the planet and then offers to create one in the same slot.
                 if (editor.Data().ReadPlanet(planet).name_length() != 0) {
                   DeletePlanet(editor, planet);
                 } else {
                   CreatePlanet(editor, planet);
                 }
               })},
          },
      .prompt = CommandPrompt(ed, "Command (?=help)? "),
      // "!" selects the deletion or creation only standing alone.
      .read_key =
          [&ed](Game&) {
            // EditorKey must run first, as the comparison needs the line just read. "!x" therefore
            // ends as an invalid command.
            const char key = EditorKey(ed);
            return ed.EditorLine == "!" ? '!' : key;
          },
      .on_other = [&ed](Game&) { EditorShowLine(ed, "Invalid command.  Enter ? for help."); },
  };
  ShowPlanetScreen(ed, n);
  RunMenu(ed.game, commands);
}

// The planet an answer names, or 0 after saying why there is none.
int ChoosePlanet(Editor& ed, const std::string& answer) {
  int planet = 0;
  if (answer[0] == '/') {
    // "/14" becomes sector 14, while "/0" fails the sector check before any record is read.
    const int s = NearestWhole(DecimalValue(answer.substr(1)));
    if (!ed.Map().IsSector(s)) {
      EditorShowLine(ed, "Invalid sector number.");
      return 0;
    }
    planet = ed.Data().ReadSector(s).planet();
    if (planet == 0) {
      EditorShowLine(ed, "There isn't a planet in that sector.");
      return 0;
    }
  } else {
    planet = FindPlanet(ed, answer);
  }
  // Covers typed numbers and the number found in a sector alike. A 0 from the search passes
  // silently, because the search has already reported "Not found."
  if (planet != 0 && !ed.Map().IsPlanet(planet)) {
    EditorShowLine(ed, "Invalid planet number.");
    return 0;
  }
  return planet;
}

}  // namespace

ScreenEnd PlanetEditor(Editor& ed) {
  for (;;) {
    const std::string answer =
        AskWithHelp(ed, "What planet (?=help)? ",
                    {"Enter planet number, search string, or '/'+sector number",
                     "the planet is in (ie. /14 means the planet in sector 14).", "Press [ENTER] to return to main menu."},
                    true);
    if (answer.empty()) return std::nullopt;
    // A 0 means the reason has been shown, so the question simply comes again.
    if (const int n = ChoosePlanet(ed, answer)) EditPlanet(ed, n);
  }
}

}  // namespace dh
