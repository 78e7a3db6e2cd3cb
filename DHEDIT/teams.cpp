// The team editor: whether a team exists, its password and its number of
// players.
#include <limits>

#include "DH2SUB/dialogue.h"
#include "DH2SUB/menu.h"
#include "DHEDIT/editor.h"
#include "store/num.h"

namespace dh {
namespace {

// The team screen's prompt ends with Enter: another team.
struct AnotherTeam {};
using Command = std::optional<AnotherTeam>;

// Exactly 1 counts as active; any other stored value shows as "NO".
const char* ActiveText(const TeamRecord& t) { return t.active() == 1 ? "Yes" : "NO"; }
// Num puts a space before a number that is not negative; cutting it off gives "[1]" instead of "[
// 1]".
std::string TeamNumber(int t) { return Num(t).substr(1); }

void ListTeams(Editor& ed) {
  const int teams = ed.Data().ReadSettings().team_record_count();
  for (int t = 1; t <= teams; ++t) {
    const TeamRecord team = ed.Data().ReadTeam(t);
    EditorShowLine(ed, "   Team [" + TeamNumber(t) + "]");
    EditorShowLine(ed, std::string("Team Active?      ") + ActiveText(team));
    EditorShowLine(ed, "Team Password:    " + team.password());
    EditorShowLine(ed, "Players on Team:  " + Num(team.members()));
  }
}

void ShowTeamScreen(Editor& ed, int t) {
  const TeamRecord team = ed.Data().ReadTeam(t);
  EditorShowLine(ed, "Record # =" + Num(ed.Map().Team(t)));
  EditorShowLine(ed, "    Team [" + TeamNumber(t) + "]");
  EditorShowLine(ed, std::string("1. Team Active?      ") + ActiveText(team));
  EditorShowLine(ed, "2. Team Password:    " + team.password());
  EditorShowLine(ed, "3. Players on Team:  " + Num(team.members()));
  EditorShowLine(ed, "");
}

// A number from 0 to highest (empty counts as 0) given to store; any other
// changes nothing.
std::function<Command(Game&)> Field(Editor& ed, int t, const char* prompt, int highest,
                                    void (*store)(TeamRecord&, int)) {
  return [&ed, t, prompt, highest, store](Game&) -> Command {
    // The value can be taken without a test because .empty turns Enter into 0. For the two fields
    // that use this, Enter therefore means not active, or no players.
    const int value = *AskWhole(ed, prompt, {.empty = 0});
    if (value >= 0 && value <= highest) ed.Data().UpdateTeam(t, [&](TeamRecord& team) { store(team, value); });
    return std::nullopt;
  };
}

Command Password(Editor& ed, int t) {
  EditorShowText(ed, "Enter New Team Password ([ENTER] = no change)? ");
  EditorAskLine(ed);
  if (ed.EditorLine.size() == TeamRecord::kPasswordLength) {
    ed.Data().UpdateTeam(t, [&](TeamRecord& team) { team.set_password(ed.EditorLine); });
  }
  return std::nullopt;
}

void EditTeam(Editor& ed, int t) {
  const Menu<AnotherTeam> fields{
      .rows =
          {
              {'\r', "", kAlways, Goto(AnotherTeam{})},
              {'1', "", kAlways,
               Field(ed, t, "Make Team Active, 0=No, 1=Yes ? ", 1,
                     [](TeamRecord& team, int v) { team.set_active(v); })},
              {'2', "", kAlways, [&ed, t](Game&) { return Password(ed, t); }},
              {'3', "", kAlways,
               Field(ed, t, "Number of players on Team? ", kMostTeamMembers,
                     [](TeamRecord& team, int v) {
                       team.set_members(v);
                       if (v == 0) team.set_active(0);
                     })},
          },
      .prompt =
          [&ed, t](Game&) {
            ShowTeamScreen(ed, t);
            EditorShowText(ed, "Field to edit (1,2,3) [ENTER] quits? ");
          },
      // The answer counts as a whole.
      .read_key =
          [&ed](Game&) {
            EditorAskLine(ed);
            const std::string& a = ed.EditorLine;
            if (a.empty()) return '\r';
            return a == "1" || a == "2" || a == "3" ? a[0] : '\0';
          },
  };
  RunMenu(ed.game, fields);
}

}  // namespace

ScreenEnd TeamEditor(Editor& ed) {
  // "L" lists the teams; a number below 1 (an answer that is no number
  // included) is asked for again without a word.
  const NumberRules team{.longest = std::numeric_limits<std::size_t>::max(),
                         .lowest = 0.5,
                         .out_of_range = Refusal::kAskAgain,
                         .command = [&ed](const std::string& answer) {
                           if (answer.empty() || (answer[0] & 223) != 'L') return false;
                           ListTeams(ed);
                           return true;
                         }};
  const Prompt question{.text = "Enter Team number you wish to edit - [L]ist, [ENTER]=end? "};
  while (const std::optional<double> typed = AskNumber(ed.game, question, team)) {
    const int t = NearestWhole(*typed);
    // Teams may have been made on another node since the file was opened.
    if (t > ed.Data().ReadSettings().team_record_count()) {
      EditorShowLine(ed, "Invalid Team Number!");
      continue;
    }
    EditTeam(ed, t);
  }
  return std::nullopt;
}

}  // namespace dh
