// The user editor: one player record, one field per command.
#include <limits>

#include "DH2SUB/dialogue.h"
#include "DH2SUB/menu.h"
#include "DH2SUB/ships.h"
#include "DHEDIT/editor.h"
#include "store/guards.h"
#include "store/num.h"
#include "store/text_file.h"

namespace dh {
namespace {

// Where the command prompt leads: another player, or back to the game.
enum class UserNext { kAnotherPlayer, kReturnToGame };
using Command = std::optional<UserNext>;

// The player on the screen; 0 once he has been deleted.
struct Selected {
  Editor& ed;
  // Number of a record from 2 to last_player_record while a player is chosen. EditPlayer tests it
  // for 0 before it runs a field command, so the commands below use it unchecked.
  int player;
};

// The fixed codes are sorted out first, since 0 and the negative ones name no record. What is left
// must lie from 2 to last_player_record before it is read as a player: 1 gives "Unknown value: 1",
// while 3 gives Bob's name and "(# 3)".
std::string KillerText(Editor& ed, int killed_by) {
  switch (killed_by) {
    case 0: return "<No one>";
    case -99: return "<To be initialized>";
    case kDeletedPlayer: return "<A person who has been deleted>";
    case kCabal: return "<Cabal>";
  }
  if (killed_by < 2 || killed_by > ed.Map().last_player_record) return "Unknown value:" + Num(killed_by);
  return ed.Data().ReadPlayer(killed_by).name() + " (#" + Num(killed_by) + ")";
}

// The sign tells past from future: 4 reads "4 days ago", and -3 is turned round to read "allowed
// on in 3 days". The label on the screen ends at its colon, so each text brings its own leading
// space.
std::string LastDayOnText(int days_ago) {
  if (days_ago == 0) return " today";
  if (days_ago > 0) return Num(days_ago) + " days ago";
  return " Will be allowed on in" + Num(-days_ago) + " days";
}

void ShowPlayerScreen(Editor& ed, int p) {
  EditorShowLine(ed, "");
  // One read serves the whole screen, so the player's own fields all come from the same state of
  // the record.
  const PlayerRecord r = ed.Data().ReadPlayer(p);
  EditorShowText(ed, "<A> Name: ");
  // A free record still gets the lines below with whatever its fields hold; just the name gives
  // way to the notice.
  if (r.empty()) {
    EditorShowLine(ed, "");
    EditorShowLine(ed, "<Player record inactive>");
  } else {
    EditorShowLine(ed, " (#" + Num(p) + ")" + r.name());
  }
  EditorShowText(ed, "<B> Last day on:");
  EditorShowLine(ed, LastDayOnText(DaysAgo(ed, r.last_day_on())));
  EditorShowText(ed, "<C> Killed by: ");
  EditorShowLine(ed, KillerText(ed, r.killed_by()));
  EditorShowLine(ed, "<D> Turns left:" + Num(r.turns_left()));
  EditorShowLine(ed, "<E> Location: sector" + Num(r.sector()));
  EditorShowLine(ed, "<F> Fighters:" + Num(r.fighters()));
  EditorShowLine(ed, "<G> Total cargo holds: " + Num(r.holds()));
  EditorShowLine(ed, "<H>    Ore:" + Num(r.ore()));
  EditorShowLine(ed, "<I>    Org:" + Num(r.organics()));
  EditorShowLine(ed, "<J>    Eqp:" + Num(r.equipment()));
  EditorShowLine(ed, "<K> Credits: " + Num(r.credits()));
  EditorShowLine(ed, "<L> Last sector in:" + Num(r.last_sector()));
  EditorShowLine(ed, "<M> Belongs to a Team - 0=No, 1=Yes  -> " + Num(r.on_team()));
  // Num puts a blank before a number that is not negative, and substr(1) drops that first
  // character to close up the brackets: 12 shows as [12]. A minus sign goes the same way, so -2
  // shows as [2].
  EditorShowLine(ed, "<N> Team [" + Num(r.team()).substr(1) + "]");
  EditorShowLine(ed, "<O> Quarks: " + Num(r.quarks()));
  EditorShowLine(ed, "<P> Shields: " + Num(r.shields()));
  EditorShowLine(ed, "<Q> Cloaking: " + Num(r.cloaking()));
  EditorShowLine(ed, "<T> Ground Troops: " + Num(r.ground_troops()));
  EditorShowLine(ed, "<!> Delete player");
  EditorShowLine(ed, "[ENTER] - Edit another player/return to main menu");
}

// Stores the typed value with set into the record as it stands; the record
// as stored, or nothing when the answer changed nothing.
std::optional<PlayerRecord> StoreWhole(Selected& s, const std::string& prompt, bool new_line_first,
                                       const std::function<void(PlayerRecord&, int)>& set) {
  const std::optional<int> value = AskWhole(s.ed, prompt, {.new_line_first = new_line_first});
  if (!value) return std::nullopt;
  PlayerRecord stored;
  // The update starts after the answer is in and touches one field, so what another node stored
  // while the sysop typed is kept.
  s.ed.Data().UpdatePlayer(s.player, [&](PlayerRecord& r) {
    set(r, *value);
    // Copied after set has run, so the callers' warnings judge the new value together with the
    // other fields as they were stored beside it.
    stored = r;
  });
  return stored;
}

// A warning alone: the amounts are already stored and stay. Ore 15, organics 5 and equipment 1
// make 21, which is too much for 20 holds but fits 21, as equal amounts pass.
void CargoCheck(Editor& ed, const PlayerRecord& r) {
  if (r.ore() + r.organics() + r.equipment() > r.holds()) {
    EditorShowLine(ed, "*** Warning *** Amount of cargo in holds is greater than to total cargo holds.");
  }
}

Command Name(Selected& s) {
  const std::optional<std::string> name = AskName(s.ed, "New name? ", "The name is limited to 40 characters.", true);
  if (name) s.ed.Data().UpdatePlayer(s.player, [&](PlayerRecord& r) { r.set_name(*name); });
  return std::nullopt;
}

Command LastDayOn(Selected& s) {
  Editor& ed = s.ed;
  // The sysop types a distance in days, but the record keeps a day number: -3 is stored as today's
  // number plus 3. ShowPlayerScreen turns it back with DaysAgo.
  const std::optional<int> day = AskDaysAgo(ed, "Last day on (?=Help)? ", [&ed] {
    EditorShowLine(ed,
                   "Enter how many days ago they were on.  Ex: 1 means they were on yesterday.  0 means they were on "
                   "today.  -3 means they won't be allowed on for another 3 days.");
  });
  if (day) ed.Data().UpdatePlayer(s.player, [&](PlayerRecord& r) { r.set_last_day_on(*day); });
  return std::nullopt;
}

Command KilledBy(Selected& s) {
  Editor& ed = s.ed;
  for (;;) {
    const std::string answer = AskWithHelp(
        ed, "Who killed him (?=Help)? ",
        {"Enter the person's number or a search string.  Enter 0 for still alive, a -1 for cabal, a -98 for killed "
         "by an person who'se been deleted, a -99 to be initialized."});
    if (answer.empty()) return std::nullopt;
    // FindPlayer gives 0 when it finds no one, so a typed "0", meaning still alive, is taken out
    // beforehand. Any other answer that ends in 0 asks the question again. Codes such as -1 come
    // through FindPlayer as numbers.
    const int killer = answer == "0" ? 0 : FindPlayer(ed, answer);
    if (answer != "0" && killer == 0) continue;
    // The field holds a limited range of whole numbers, so a number outside it is refused before
    // it reaches the record.
    if (killer < kLowestInt || killer > kHighestInt) {
      EditorShowLine(ed, RangeMessage(kLowestInt, kHighestInt));
      continue;
    }
    ed.Data().UpdatePlayer(s.player, [&](PlayerRecord& r) { r.set_killed_by(killer); });
    // A killed player has no ship in space. The ship is taken from the list while the record still
    // names its sector, and then the sector is set to 0. Storing 0 as the killer does not bring
    // the ship back: the sector stays as it is.
    if (killer != 0) {
      RemoveShip(ed.game, s.player);
      ed.Data().UpdatePlayer(s.player, [](PlayerRecord& r) { r.set_sector(0); });
    }
    return std::nullopt;
  }
}

// True when the player's ship has a cell in the list of the sector it names.
bool Listed(Editor& ed, int player) {
  // The search covers the one list belonging to the sector in the player's record, so it has to
  // run before that field is changed.
  for (const OccupantCell& c : ReadOccupants(ed.game, ed.Data().ReadPlayer(player).sector()).cells) {
    if (c.player == player) return true;
  }
  return false;
}

// The ship leaves its sector's list and joins the new one's; with no list
// cell to be had the editor returns to the game and nothing changes. A
// free record is refused.
Command Location(Selected& s) {
  Editor& ed = s.ed;
  const std::optional<int> sector =
      AskWhole(ed, "Location? ", {.lowest = 0, .highest = ed.Map().sectors(), .range_message = "Invalid sector number."});
  if (!sector) return std::nullopt;
  // Tested before anything is touched, so a refusal leaves the ship where it was. Sector 0 needs
  // no cell, and a ship already in a list gives up its own cell on the way, so it can move from 6
  // to 8 even when no cell is free.
  if (*sector != 0 && FirstFreeCell(ed.Data()) == 0 && !Listed(ed, s.player)) {
    const std::string line = "ERROR IN PLACING PEOPLE IN ROOMS - NOT ENOUGH ROOM!, LINE 7000";
    EditorLog(ed, line);
    EditorShowLine(ed, line);
    return UserNext::kReturnToGame;
  }
  // This comes before the new sector is stored, while the record still names the list the ship is
  // in.
  RemoveShip(ed.game, s.player);
  // A free record has no ship to list.
  bool active = false;
  ed.Data().UpdatePlayer(s.player, [&](PlayerRecord& r) {
    // Decided inside the update, on the record as it is at that moment, so a player freed while
    // the sysop typed is not given a sector.
    active = !r.empty();
    if (active) r.set_sector(*sector);
  });
  if (!active) {
    EditorShowLine(ed, "The player record is inactive: it has no ship to place.");
    return std::nullopt;
  }
  // PlaceShip works from the sector just stored. A result that tests true ends the editor, as the
  // refusal above does.
  if (PlaceShip(ed.game, s.player)) return UserNext::kReturnToGame;
  return std::nullopt;
}

Command Fighters(Selected& s) {
  const auto stored = StoreWhole(s, "Fighters? ", false, [](PlayerRecord& r, int v) { r.set_fighters(v); });
  // The number is kept even when it is over the limit; an empty answer stores nothing and so warns
  // of nothing.
  if (stored && stored->fighters() > kMostFighters) {
    EditorShowLine(s.ed, "*** Warning ***  There is a 9999 fighter limit to this game, and having more can lead to "
                         "problems.");
  }
  return std::nullopt;
}

Command Holds(Selected& s) {
  const auto stored = StoreWhole(s, "Cargo holds? ", false, [](PlayerRecord& r, int v) { r.set_holds(v); });
  if (!stored) return std::nullopt;
  // Both warnings can follow one answer: 60 holds with 65 units aboard brings the hold limit first
  // and then the cargo warning.
  if (stored->holds() > kMostHolds) {
    EditorShowLine(s.ed, "*** Warning ***  There is a 50 cargo hold limit to this game, and having more can lead to "
                         "problems.");
  }
  CargoCheck(s.ed, *stored);
  return std::nullopt;
}

std::function<Command(Selected&)> Cargo(Commodity c, const char* prompt) {
  // The command keeps the prompt as a bare pointer, so the text must outlive the menu; the string
  // literals passed in EditPlayer do.
  return [c, prompt](Selected& s) -> Command {
    const auto stored = StoreWhole(s, prompt, true, [c](PlayerRecord& r, int v) { r.set_cargo(c, v); });
    if (stored) CargoCheck(s.ed, *stored);
    return std::nullopt;
  };
}

Command Credits(Selected& s) {
  // Credits may have a fraction, such as 99.5, so they are not asked with StoreWhole. The answer's
  // length is left unlimited.
  const std::optional<double> credits = AskNumber(s.ed.game, {.text = "Credits? ", .new_line_first = true},
                                                  {.longest = std::numeric_limits<std::size_t>::max()});
  // The record holds a float, which is exact for whole numbers up to 16777216; 16777217 would be
  // stored as 16777216.
  if (credits) s.ed.Data().UpdatePlayer(s.player, [&](PlayerRecord& r) { r.set_credits(static_cast<float>(*credits)); });
  return std::nullopt;
}

// A field stored as typed, with nothing to check.
std::function<Command(Selected&)> Plain(const char* prompt, bool new_line_first, void (PlayerRecord::*set)(int)) {
  return [prompt, new_line_first, set](Selected& s) -> Command {
    // The stored record is not needed here, since no warning depends on it. AskWhole itself turns
    // away a number such as 40000 and asks again.
    StoreWhole(s, prompt, new_line_first, [set](PlayerRecord& r, int v) { (r.*set)(v); });
    return std::nullopt;
  };
}

// M and N: an empty answer is 0; a value outside 0 ... highest(), asked
// once the answer is in, changes nothing.
void StoreIfWithin(Selected& s, const std::string& prompt, const std::function<int()>& highest,
                   void (PlayerRecord::*set)(int)) {
  // Because an empty answer is given the value 0, the result can be used below without a test for
  // nothing typed.
  const std::optional<int> value = AskWhole(s.ed, prompt, {.empty = 0});
  // A value out of range is dropped without a message. With four teams, 4 is stored and 5 leaves
  // the old team.
  if (*value < 0 || *value > highest()) return;
  s.ed.Data().UpdatePlayer(s.player, [&](PlayerRecord& r) { (r.*set)(*value); });
}

Command OnTeam(Selected& s) {
  // M and N are independent: this sets the flag and leaves the team number alone, and N does the
  // reverse.
  StoreIfWithin(s, "Should Player belong to a Team - 0=No, 1=Yes? ", [] { return 1; }, &PlayerRecord::set_on_team);
  return std::nullopt;
}

Command Team(Selected& s) {
  // Teams may have been made on another node while the sysop typed.
  DataFile& data = s.ed.Data();
  StoreIfWithin(
      s, "Enter Team number for this player? ", [&data] { return data.ReadSettings().team_record_count(); },
      &PlayerRecord::set_team);
  return std::nullopt;
}

// The player named in the question is deleted, unless his record has
// been freed (and perhaps taken by a newcomer) since it was asked.
Command Delete(Selected& s) {
  Editor& ed = s.ed;
  // Read before the question, so the name the sysop confirms is the one DeletePlayer is given to
  // match against the record.
  const std::string name = ed.Data().ReadPlayer(s.player).name();
  if (!AskYesNoLine(ed.game, {.text = "Delete " + name + " (Y/N)  [N]? "}, false, 'N')) return std::nullopt;
  std::optional<std::string> notice;
  {
    // Taken once the answer is in, so the guard is not held while the sysop thinks, and let go at
    // the end of the block before any message is shown.
    RecordFile::Guard guard(ed.Data().file(), kMaintenanceGuard);
    notice = DeletePlayer(ed.game, s.player, name);
  }
  if (notice) {
    ed.EditorLine = *notice;
  } else if (name.empty()) {
    // Nothing has changed in this case, so the empty record stays selected and its fields can
    // still be edited.
    EditorShowLine(ed, "That record holds no player: nothing was deleted.");
    return std::nullopt;
  } else {
    EditorShowLine(ed, name + " is no longer in record" + Num(s.player) + ": nothing was deleted.");
  }
  // Reached after a deletion and also when the name no longer matches. In the second case the
  // record may belong to a newcomer, whom the next field command would otherwise change.
  s.player = 0;
  return std::nullopt;
}

// The player's command prompt, until Enter.
UserNext EditPlayer(Editor& ed, int player) {
  Selected s{ed, player};
  // A field command; after a deletion none works until another player is chosen.
  auto field = [&s](std::function<Command(Selected&)> command) {
    return [&s, command](Game&) -> Command {
      if (s.player == 0) {
        EditorShowLine(s.ed, "No player selected.");
        return std::nullopt;
      }
      return command(s);
    };
  };
  const Menu<UserNext> commands{
      .rows =
          {
              {'\r', "", kAlways, Goto(UserNext::kAnotherPlayer)},
              {'?', "", kAlways, field([](Selected& selected) -> Command {
                 ShowPlayerScreen(selected.ed, selected.player);
                 return std::nullopt;
               })},
              {'A', "", kAlways, field(Name)},
              {'B', "", kAlways, field(LastDayOn)},
              {'C', "", kAlways, field(KilledBy)},
              {'D', "", kAlways, field(Plain("Turns left? ", false, &PlayerRecord::set_turns_left))},
              {'E', "", kAlways, field(Location)},
              {'F', "", kAlways, field(Fighters)},
              {'G', "", kAlways, field(Holds)},
              {'H', "", kAlways, field(Cargo(kOre, "Ore? "))},
              {'I', "", kAlways, field(Cargo(kOrganics, "Organics? "))},
              {'J', "", kAlways, field(Cargo(kEquipment, "Equipment? "))},
              {'K', "", kAlways, field(Credits)},
              {'L', "", kAlways, field(Plain("Last sector in? ", true, &PlayerRecord::set_last_sector))},
              {'M', "", kAlways, field(OnTeam)},
              {'N', "", kAlways, field(Team)},
              {'O', "", kAlways, field(Plain("Quarks? ", false, &PlayerRecord::set_quarks))},
              {'P', "", kAlways, field(Plain("Shields? ", false, &PlayerRecord::set_shields))},
              {'Q', "", kAlways, field(Plain("Cloaking? ", false, &PlayerRecord::set_cloaking))},
              {'T', "", kAlways, field(Plain("Ground Troops? ", false, &PlayerRecord::set_ground_troops))},
              {'!', "", kAlways, field(Delete)},
          },
      .prompt = CommandPrompt(ed, "Command (?=List)? "),
      // "!" selects the deletion only standing alone.
      .read_key =
          [&ed](Game&) {
            // The key is read first because the comparison needs the line that was just typed. "!"
            // alone reaches Delete, while "!x" ends as an invalid command.
            const char key = EditorKey(ed);
            return ed.EditorLine == "!" ? '!' : key;
          },
      .on_other = [&ed](Game&) { EditorShowLine(ed, "Invalid command.  Enter ? for help."); },
  };
  // Shown once on entry; the field commands do not show it again, so the sysop types ? to see what
  // was stored.
  ShowPlayerScreen(ed, player);
  return RunMenu(ed.game, commands);
}

}  // namespace

ScreenEnd UserEditor(Editor& ed) {
  for (;;) {
    const std::string answer = AskWithHelp(ed, "User (?=help)? ",
                                           {"Enter a user number or a search string.",
                                            "Note that upper case is DIFFERENT than lower case in the search string.",
                                            "Press ENTER to exit the user editor."},
                                           true);
    // An empty answer and a search without a choice both give 0 and leave the user editor, unlike
    // the killer question, which asks again.
    const int player = FindPlayer(ed, answer);
    if (player == 0) return std::nullopt;
    // A typed number comes back from FindPlayer unchecked, so 1, 99 or -98 must be stopped here
    // before a record is read with it.
    if (player < 2 || player > ed.Map().last_player_record) {
      EditorShowLine(ed, "Invalid player number.");
      continue;
    }
    // Enter at the command prompt gives kAnotherPlayer and goes round to the user prompt; a failed
    // placing in Location is what leads out to the game.
    if (EditPlayer(ed, player) == UserNext::kReturnToGame) return ReturnToGame{};
  }
}

}  // namespace dh
