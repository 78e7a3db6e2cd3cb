// The general-info editor: the game-wide settings of record 1 and the
// universe's fixed sizes. Each answer is written at once; a warning about a
// value outside its sensible range comes after the write.
#include "DH2SUB/menu.h"
#include "DHEDIT/editor.h"
#include "store/guards.h"
#include "store/num.h"

namespace dh {
namespace {

// The command prompt ends with Enter: back to the main menu.
struct Done {};
using Command = std::optional<Done>;

// The text is put straight after a colon. Num gives a number from 0 up a leading blank, so the two
// words bring their own; a day still to come has its minus sign there instead, as in ":-4 days
// ago".
std::string MaintenanceText(int days_ago) {
  if (days_ago == 0) return " Today";
  if (days_ago == 1) return " Yesterday";
  return Num(days_ago) + " days ago";
}

// The letters must agree with the command rows in GeneralEditor, since this display also serves as
// the menu's help. Lines without a letter come from the record map and cannot be changed here.
void ShowSettings(Editor& ed) {
  const GameSettings s = ed.Data().ReadSettings();
  const RecordMap& map = ed.Map();
  EditorShowLine(ed, "");
  EditorShowLine(ed, "<A> Change editor password");
  EditorShowLine(ed, "<B> Turns per day:" + Num(s.turns_per_day()));
  EditorShowLine(ed, "<C> Initial fighters:" + Num(s.initial_fighters()));
  EditorShowLine(ed, "<D> Initial credits:" + Num(s.initial_credits()));
  EditorShowLine(ed, "<E> Initial cargo holds:" + Num(s.initial_holds()));
  EditorShowLine(ed, "<F> Days until an inactive player is deleted:" + Num(s.days_until_deletion()));
  EditorShowText(ed, "<G> Last day maintence run:");
  EditorShowLine(ed, MaintenanceText(DaysAgo(ed, s.last_maintenance_day())));
  EditorShowLine(ed, "    Maximum number of players:" + Num(map.players()));
  EditorShowLine(ed, "    Number of sectors:" + Num(map.sectors()));
  EditorShowLine(ed, "    Number of ports:" + Num(map.ports()));
  EditorShowLine(ed, "<H> Cabal regeneration:" + Num(s.cabal_regeneration()) + " ftrs/day");
  EditorShowText(ed, "<I> Messages to DH sysop: ");
  // Only 1 means off. The command stores whatever number is typed, so a 7 is kept and shown as
  // "On".
  EditorShowLine(ed, s.sysop_messages_off() == 1 ? "Off" : "On");
  EditorShowLine(ed, "<J> Number of Team Records:" + Num(s.team_record_count()));
}

void Warn(Editor& ed, const std::string& warning) {
  EditorShowLine(ed, "");
  EditorShowLine(ed, warning);
}

// A setting typed as a whole number and stored with set; the warning when
// the value stored lies outside lowest ... highest.
struct SettingRules {
  // The defaults span the 16-bit range that AskWhole already enforces, so a setting that gives no
  // limits never warns.
  int lowest = kLowestInt;
  int highest = kHighestInt;
  const char* warning = "";
  bool new_line_first = false;  // an empty line before the prompt
};
// Builds the action of one menu row. It keeps a reference to ed, so it must not outlive the
// editor, while the prompt pointer and the rules are copied into it. The empty Command it returns
// on every path keeps the menu running.
std::function<Command(Game&)> Setting(Editor& ed, const char* prompt, void (GameSettings::*set)(int),
                                      SettingRules rules) {
  return [&ed, prompt, set, rules](Game&) -> Command {
    const std::optional<int> value = AskWhole(ed, prompt, {.new_line_first = rules.new_line_first});
    // Enter leaves the stored value alone.
    if (!value) return std::nullopt;
    ed.Data().UpdateSettings([&](GameSettings& s) { (s.*set)(*value); });
    // The limits only advise: 10000 initial fighters are stored first and then draw the warning
    // for 0..9999. Code that reads these settings cannot count on the limits shown here.
    if (*value < rules.lowest || *value > rules.highest) Warn(ed, rules.warning);
    return std::nullopt;
  };
}

// EditorAskLine leaves the answer in ed.EditorLine, which must equal the stored password exactly,
// case and blanks included. One wrong answer returns to the command prompt with nothing changed.
void ChangePassword(Editor& ed) {
  EditorShowLine(ed, "");
  EditorShowText(ed, "For security, please enter the current editor password: ");
  EditorAskLine(ed);
  if (ed.EditorLine != ed.Data().ReadSettings().editor_password()) {
    EditorShowLine(ed, "Invalid.");
    return;
  }
  const std::optional<std::string> password =
      AskName(ed, "Noting that UPPER case is different than lower case, what is the new password?  ? ",
              "You are limited to 40 characters.");
  // AskName gives nothing when Enter is pressed, which keeps the old password.
  if (password) ed.Data().UpdateSettings([&](GameSettings& s) { s.set_editor_password(*password); });
}

// AskDaysAgo turns the answer into a day number counted back from today, the form the record
// holds: 2 stores today less 2, and -4 stores a day four days ahead, which puts the next run off.
void LastMaintenance(Editor& ed) {
  const std::optional<int> day = AskDaysAgo(ed, "Last day maintence run (?=help)? ", [&ed] {
    EditorShowLine(ed, "Enter how many days ago it was run. 0=Today, 1=Yesterday, -4=won't be run for");
    EditorShowLine(ed, "another 4 days.");
  });
  if (day) ed.Data().UpdateSettings([&](GameSettings& s) { s.set_last_maintenance_day(*day); });
}

// Unlike the rows made by Setting, this one refuses a bad value before anything is written and
// asks again. 0 is accepted, and Enter leaves the old figure.
void CabalRegeneration(Editor& ed) {
  for (;;) {
    const std::optional<int> value = AskWhole(ed, "Cabal regeneration? ", {.new_line_first = true});
    if (!value) return;
    if (*value >= 0) {
      ed.Data().UpdateSettings([&](GameSettings& s) { s.set_cabal_regeneration(*value); });
      return;
    }
    EditorShowLine(ed, "Must be positive!");
  }
}

// The count of team records. The file is grown first with free team records
// (as a dissolved team leaves its record) up to the new count (as a new team is written before it is counted), so
// that every node can still open it; a count below 0 is refused.
void TeamRecordCount(Editor& ed) {
  const std::optional<int> count =
      AskWhole(ed, "Enter new High Team Record number: ", {.lowest = 0, .new_line_first = true});
  if (!count) return;
  DataFile& data = ed.Data();
  // Held until the function returns, so the file's length, the new records and the new count
  // change as one step for whoever takes the same guard.
  RecordFile::Guard guard(data.file(), kTeamGuard);
  TeamRecord free;
  free.Dissolve();
  // Team records follow the planet records, so team t lies at last_planet_record + t.
  const int last = data.map().last_planet_record + *count;
  // Starts behind the present end of the file, so no existing team is overwritten. With one team
  // on file and a count of 3 it writes teams 2 and 3; with a lower count it writes nothing and the
  // file keeps its length.
  for (int r = data.file().Count() + 1; r <= last; ++r) data.Write(r, free.raw);
  data.UpdateSettings([&](GameSettings& s) { s.set_team_record_count(*count); });
  data.ReadSettings();
}

}  // namespace

// RunMenu repeats the prompt until a row yields Done, which only Enter does. Stay wraps the plain
// functions so that they return to the prompt; the actions from Setting do so by themselves. The
// rows carry no help text because "?" has a row of its own that shows the current settings.
ScreenEnd GeneralEditor(Editor& ed) {
  const Menu<Done> commands{
      .rows =
          {
              {'\r', "", kAlways, Goto(Done{})},
              {'?', "", kAlways, Stay<Done>(ed, ShowSettings)},
              {'A', "", kAlways, Stay<Done>(ed, ChangePassword)},
              {'B', "", kAlways,
               Setting(ed, "Turns/day? ", &GameSettings::set_turns_per_day,
                       {.lowest = 1, .warning = "*** Warning ***  Must be > 0"})},
              {'C', "", kAlways,
               Setting(ed, "# of ftrs? ", &GameSettings::set_initial_fighters,
                       {.lowest = 0, .highest = kMostFighters, .warning = "*** Warning ***  Range  = 0..9999"})},
              {'D', "", kAlways,
               Setting(ed, "# of credits? ", &GameSettings::set_initial_credits,
                       {.lowest = 0, .warning = "*** Warning ***  Must be > 0"})},
              {'E', "", kAlways,
               Setting(ed, "# of holds? ", &GameSettings::set_initial_holds,
                       {.lowest = 0, .highest = kMostHolds, .warning = "*** Warning ***  Range = 0..50"})},
              {'F', "", kAlways,
               Setting(ed, "Days until deleted? ", &GameSettings::set_days_until_deletion,
                       {.lowest = 1, .warning = "*** Warning ***  Must be > 0"})},
              {'G', "", kAlways, Stay<Done>(ed, LastMaintenance)},
              {'H', "", kAlways, Stay<Done>(ed, CabalRegeneration)},
              {'I', "", kAlways,
               Setting(ed, "Enter a 1 to turn them off, a 0 to turn them on: ", &GameSettings::set_sysop_messages_off,
                       {.new_line_first = true})},
              {'J', "", kAlways, Stay<Done>(ed, TeamRecordCount)},
          },
      .prompt = CommandPrompt(ed, "Command (?=help)? "),
      .read_key = [&ed](Game&) { return EditorKey(ed); },
      .on_other =
          [&ed](Game&) {
            EditorShowLine(ed, "");
            EditorShowLine(ed, "Invalid command.  Enter ? for help");
          },
  };
  // The settings are shown once on entry. After a change they are not shown again until "?" is
  // typed.
  ShowSettings(ed);
  RunMenu(ed.game, commands);
  return std::nullopt;
}

}  // namespace dh
