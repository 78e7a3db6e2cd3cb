// The sector editor: a sector's warps, port and fighters, and the shortest
// route between any two sectors.
#include "DH2SUB/menu.h"
#include "DH2SUB/ships.h"
#include "DH2SUB/utility.h"
#include "DHEDIT/editor.h"
#include "store/num.h"

namespace dh {
namespace {

// The sector's command prompt ends with Enter: another sector.
struct AnotherSector {};
using Command = std::optional<AnotherSector>;

// Each result ends with the bracket that the screen opened in "(Belong to: ", so a player gets
// two: "Bob (# 3))". Zero and negative numbers are settled first and bad ones next, which leaves
// only 2 up to the last player record for ReadPlayer.
std::string OwnerText(Editor& ed, int owner) {
  if (owner == 0) return " <No one>)";
  if (owner < 0) return "the Cabal)";
  if (owner > ed.Map().last_player_record || owner == 1) return "Invalid player number: " + Num(owner) + ")";
  return ed.Data().ReadPlayer(owner).name() + " (#" + Num(owner) + "))";
}

// Numbers outside the player records get a substitute text instead of a read, so a stray cell in
// the occupant list can still be displayed.
std::string OccupantText(Editor& ed, int player) {
  if (player < 2 || player > ed.Map().last_player_record) return UnknownPlayer(player);
  return ed.Data().ReadPlayer(player).name() + "(#" + Num(player) + ")";
}

// The sector is read from the file on each call, so asking for the screen again shows what the
// commands have stored since.
void ShowSectorScreen(Editor& ed, int s) {
  DataFile& data = ed.Data();
  const SectorRecord r = data.ReadSector(s);
  EditorShowLine(ed, "");
  EditorShowLine(ed, "Sector:" + Num(s));
  EditorShowLine(ed, "    Warps lead to:");
  // Warp 1 gets the letter A and warp 6 the letter F, the same letters SectorCommands gives to the
  // commands.
  for (int k = 1; k <= kWarps; ++k) EditorShowLine(ed, std::string("<") + static_cast<char>('A' + k - 1) + ">  " + Num(r.warp(k)));
  EditorShowText(ed, "<G> Port in sector: ");
  // Port 0 means that the sector has none, so no port record is read for it.
  EditorShowLine(ed, r.port() == 0 ? "None" : "#" + Num(r.port()) + " (" + data.ReadPort(r.port()).name() + ")");
  EditorShowLine(ed, "<H> Fighters in sector:" + Num(r.fighters()));
  EditorShowText(ed, "       (Belong to: ");
  EditorShowLine(ed, OwnerText(ed, r.fighter_owner()));
  EditorShowLine(ed, "    People in sector:");
  const OccupantList people = ReadOccupants(ed.game, s);
  if (people.cells.empty()) EditorShowLine(ed, "        None");
  for (const OccupantCell& c : people.cells) EditorShowLine(ed, "      " + OccupantText(ed, c.player));
  if (r.planet() != 0) EditorShowLine(ed, "    Planet in sector: " + data.ReadPlanet(r.planet()).name());
  EditorShowLine(ed, "<I> Display shortest route between two sectors");
  EditorShowLine(ed, "");
  EditorShowLine(ed, "[ENTER] - Get another sector/Return to main menu");
}

// Asks until the answer is a sector that exists or Enter, which gives no value. With 90 sectors, 0
// and 91 are both refused with the message and asked for again.
std::optional<int> AskSector(Editor& ed, const std::string& prompt, bool new_line_first = false) {
  return AskWhole(ed, prompt,
                  {.lowest = 1,
                   .highest = ed.Map().sectors(),
                   .range_message = "Invalid sector number.",
                   .new_line_first = new_line_first});
}

// Builds the command for warp k of sector s. The numbers are copied into it, but the editor is
// held by reference and must outlive the menu. No range is passed to AskWhole, so 600 or -4 is
// stored as typed; Enter stores nothing. The empty result keeps the menu running.
std::function<Command(Game&)> Warp(Editor& ed, int s, int k) {
  return [&ed, s, k](Game&) -> Command {
    EditorShowLine(ed, "");
    EditorShowLine(ed, "*** Warning ***  I don't recommend changing this value");
    const std::optional<int> to = AskWhole(ed, "Leads to what sector? ");
    if (to) ed.Data().UpdateSector(s, [&](SectorRecord& r) { r.set_warp(k, *to); });
    return std::nullopt;
  };
}

void Port(Editor& ed, int s) {
  for (;;) {
    // The warning is inside the loop and comes again after each refused answer.
    EditorShowLine(ed, "*** Warning ***  I don't recommend changing this");
    EditorShowText(ed, "Enter search string or port number? ");
    EditorAskLine(ed);
    if (ed.EditorLine.empty()) return;
    const int port = FindPort(ed, ed.EditorLine);
    // A search that finds nothing or is declined ends up here as well, as a number outside the
    // ports.
    if (port < 1 || port > ed.Map().ports()) {
      EditorShowLine(ed, "Invalid port number");
      continue;
    }
    ed.Data().UpdateSector(s, [&](SectorRecord& r) { r.set_port(port); });
    return;
  }
}

// The owner of the sector's fighters. False when Enter left the sector
// without one: the fighters are asked for again.
bool Owner(Editor& ed, int s) {
  EditorShowLine(ed, "Who do they belong to?");
  for (;;) {
    const std::string answer = AskWithHelp(ed, "Enter a search string or number (?=help)? ",
                                           {"Enter search string or player number.  -1 = the Cabal.  [ENTER] = No one"});
    // The record is read again here because Fighters may just have changed it. With an owner
    // already stored, Enter keeps that owner and the dialogue is done.
    if (answer.empty()) return ed.Data().ReadSector(s).fighter_owner() != 0;
    const int owner = FindPlayer(ed, answer);
    // -1 is the one negative number accepted. 0 and 1 are no players, so the choice is otherwise 2
    // up to the last player record.
    if (owner < -1 || owner == 0 || owner == 1 || owner > ed.Map().last_player_record) {
      EditorShowLine(ed, "Invalid player number");
      continue;
    }
    ed.Data().UpdateSector(s, [&](SectorRecord& r) { r.set_fighter_owner(owner); });
    return true;
  }
}

// Enter keeps the present number, which is warned about as a typed one is.
void Fighters(Editor& ed, int s) {
  for (;;) {
    const std::optional<int> typed = AskWhole(ed, "Number of fighters in the sector? ");
    // Read anew on each pass, since the pass before may have stored a number. After 30 and no
    // owner, Enter here finds 30 and goes on to ask for the owner again.
    const int present = ed.Data().ReadSector(s).fighters();
    if (!typed && present == 0) return;
    if (typed && *typed < 0) {
      EditorShowLine(ed, "Invalid value");
      return;
    }
    const int n = typed.value_or(present);
    if (typed) {
      // The number is stored before the owner is asked for. Setting 0 clears the owner in the same
      // update, so no owner is left behind without fighters.
      ed.Data().UpdateSector(s, [&](SectorRecord& r) {
        r.set_fighters(n);
        if (n == 0) r.set_fighter_owner(0);
      });
    }
    // Only a warning: a number above the limit stays stored.
    if (n > kMostFighters) {
      EditorShowLine(ed, "");
      EditorShowLine(ed, "*** Warning ***  There is a maximum value of 9999 fighters allowed in a sector");
    }
    if (n == 0) return;
    if (Owner(ed, s)) return;
  }
}

void Route(Editor& ed) {
  for (;;) {
    const std::optional<int> from = AskSector(ed, "From what sector? ");
    if (!from) return;
    const std::optional<int> to = AskSector(ed, "To what sector? ");
    if (!to) return;
    EditorShowText(ed, "Computing shortest path.");
    EditorFindPath(ed, *from, *to);
    // For each sector on the route this holds the sector that follows, and 0 at the destination.
    // From 1 to 7 by way of 2, next[1] is 2, next[2] is 7 and next[7] is 0, which ends the loop
    // below.
    const std::vector<int>& next = ed.game.path.level;
    // Besides a route that was not found, this catches equal ends: from 4 to 4 there is no next
    // sector. Both questions are then asked again.
    if (next[*from] == 0) {
      EditorShowLine(ed, "There was an error in calculations!");
      continue;
    }
    EditorShowLine(ed, "The shortest path between sector" + Num(*from) + " and" + Num(*to) + " is:");
    EditorShowText(ed, Num(*from));
    for (int x = next[*from]; x != 0; x = next[x]) EditorShowText(ed, " -" + Num(x));
    EditorShowLine(ed, "");
    return;
  }
}

// Only the Enter row returns a value, which ends the menu; the others return none, so the prompt
// comes back. The screen is not redrawn after a change, only on "?".
Menu<AnotherSector> SectorCommands(Editor& ed, int s) {
  Menu<AnotherSector> menu{
      .rows = {{'\r', "", kAlways, Goto(AnotherSector{})},
               {'?', "", kAlways,
                [&ed, s](Game&) -> Command {
                  ShowSectorScreen(ed, s);
                  return std::nullopt;
                }}},
      .prompt = CommandPrompt(ed, "Command (?=List)? "),
      .read_key = [&ed](Game&) { return EditorKey(ed); },
      .on_other = [&ed](Game&) { EditorShowLine(ed, "Invalid command.  Enter ? for help"); },
  };
  for (int k = 1; k <= kWarps; ++k) menu.rows.push_back({static_cast<char>('A' + k - 1), "", kAlways, Warp(ed, s, k)});
  menu.rows.push_back({'G', "", kAlways, [&ed, s](Game&) -> Command {
                         Port(ed, s);
                         return std::nullopt;
                       }});
  menu.rows.push_back({'H', "", kAlways, [&ed, s](Game&) -> Command {
                         Fighters(ed, s);
                         return std::nullopt;
                       }});
  menu.rows.push_back({'I', "", kAlways, [&ed](Game&) -> Command {
                         Route(ed);
                         return std::nullopt;
                       }});
  return menu;
}

}  // namespace

ScreenEnd SectorEditor(Editor& ed) {
  for (;;) {
    const std::optional<int> s = AskSector(ed, "Sector number ([ENTER] quits)? ", true);
    if (!s) return std::nullopt;
    ShowSectorScreen(ed, *s);
    // The result can be ignored, as the menu has just one way to end: on to the next sector
    // number.
    RunMenu(ed.game, SectorCommands(ed, *s));
  }
}

}  // namespace dh
