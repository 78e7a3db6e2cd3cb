/*
 * Runs the computer prompt as a loop of menu rounds and carries out two of its commands, port
 * reports and defence power. A command that returns nothing leads to another prompt, while one
 * that returns an entry point ends the loop and hands that value to the caller. Other sessions can
 * change the stored records while the player types, so the ship is read again before each prompt,
 * and power is moved inside a record update that checks the ship and the quarks once more. Both
 * menus are tables built once, on first use.
 */
#include <functional>
#include <limits>
#include <optional>
#include <string>

#include "DH2SUB/dialogue.h"
#include "DH2SUB/menu.h"
#include "DH2SUB/port_stock.h"
#include "DH2SUB/ships.h"
#include "DH2SUB/utility.h"
#include "DH500T/computer/computer.h"
#include "store/num.h"

namespace dh {
namespace {

using Command = std::optional<EntryPoint>;

// A command that comes back to the computer prompt.
std::function<Command(Game&)> Stay(void (*command)(Game&)) {
  // The empty result is what keeps the loop in ComputerMenu going, so a plain void function can
  // serve as a menu row.
  return [command](Game& game) -> Command {
    command(game);
    return std::nullopt;
  };
}

// Unlike the rows wrapped in Stay, it returns a value, which ends the loop in ComputerMenu.
Command SwitchOff(Game& game) {
  game.term.ShowLine("");
  ShowHeading(game, "<Computer deactivated>");
  return EntryPoint::Arrive;
}

// The help text comes from the rows, so a new command needs just a row here. LeaveIfShipLost
// covers the wait for a key: a ship destroyed in that time ends the call before the chosen command
// runs.
const Menu<EntryPoint>& Commands() {
  static const Menu<EntryPoint> menu{
      .rows =
          {
              {'1', " 1)  Exit computer ", kAlways, SwitchOff},
              {'2', " 2)  Port report   ", kAlways, Stay(PortReport)},
              {'3', " 3)  Sector finder ", kAlways, Stay(SectorFinder)},
              {'4', " 4)  Rank players  ", kAlways, Stay(RankingTable)},
              {'5', " 5)  Send Message  ", kAlways, Stay(SendRadioMessage)},
              {'6', " 6)  Defense Power ", kAlways, Stay(DefensePower)},
          },
      .prompt =
          [](Game& game) {
            game.term.ShowLine("");
            ShowPromptLine(game, {.text = "Computer command? (? = HELP) ", .colour = kBrown, .new_line_first = true});
          },
      .help_heading =
          [](Game& game) {
            game.term.ShowLine("");
            ShowHeading(game, " Computer commands ");
          },
      .help_line =
          [](Game& game, const std::string& line) {
            game.term.Color(kWhite);
            game.term.Effect(kBold);
            game.term.ShowLine(line);
          },
      .on_other =
          [](Game& game) {
            game.term.Color(kGreen);
            game.term.ShowLine("Invalid command.  Enter ? for help");
          },
      .before_command = LeaveIfShipLost<EntryPoint>,
  };
  return menu;
}

// One way to spend quarks: its line in the choice, its question, and the
// level of the ship it raises, which may not pass `most`.
struct PowerUse {
  char key;
  const char* choice;
  const char* question;
  const char* negative;   // refuses a negative number; nullptr: refused without a word
  int most;
  const char* too_much;   // nullptr: "The most it can be is" and how many still fit
  int (PlayerRecord::*level)() const;
  void (PlayerRecord::*set_level)(int);
};

constexpr PowerUse kPowerUses[] = {
    {'1', "1) Set Cloaking device power level.", "Add how many Quarks to Cloaking device? ",
     "Can't remove power from Cloaking device", 500, "The most it can be is 500", &PlayerRecord::cloaking,
     &PlayerRecord::set_cloaking},
    {'2', "2) Set shield power level.         ", "Add how many Quarks to Shields? ", "Can't remove power from Shields",
     10000, "The most it can be is 10,000", &PlayerRecord::shields, &PlayerRecord::set_shields},
    // Fighters up to what their field holds.
    {'3', "3) Convert quarks to Fighters      ", "Convert how many Quarks to Fighters? ", nullptr, kHighestInt,
     nullptr, &PlayerRecord::fighters, &PlayerRecord::set_fighters},
};

// Moves the quarks typed into the level, from the record as stored when the
// caller has answered; a ship lost meanwhile keeps its quarks. A fraction
// moves its rounded whole number out of the quarks and into the level alike,
// so no quark is made or lost.
void AddPower(Game& game, const PowerUse& use) {
  // The length is left unlimited here; the bounds are checked against the stored record below.
  const std::optional<double> typed =
      AskNumber(game, {.text = use.question}, {.longest = std::numeric_limits<std::size_t>::max()});
  if (!typed) return;
  const double q = *typed;
  if (q < 0) {
    if (use.negative != nullptr) game.term.ShowLine(use.negative);
    return;
  }
  std::string refusal;
  game.Data().UpdatePlayer(game.PlayerRec, [&](PlayerRecord& me) {
    // Returning early leaves both the record and the refusal untouched, so nothing is shown here.
    if (ShipLostMeanwhile(game, me)) return;  // the prompt that follows ends the call
    const int level = (me.*use.level)();
    if (q > me.quarks()) {
      // The sum is taken in double, so a huge answer cannot overflow. With 32700 fighters, 68 more
      // would pass 32767 and the refusal names 67; Num puts the space before a positive number.
      refusal = "You don't have that many Quarks";
    } else if (level + q > use.most) {
      refusal = use.too_much != nullptr ? use.too_much : "The most it can be is" + Num(use.most - level);
    } else {
      // Rounding cannot break the limits just checked, since quarks, level and limit are whole
      // numbers: 2.5 of 10 quarks moves 3 and leaves 7, and 0.4 moves none.
      const int units = static_cast<int>(Round(static_cast<float>(q)));
      me.set_quarks(me.quarks() - units);
      (me.*use.set_level)(level + units);
    }
  });
  // The refusal is kept until the update is over, so the screen is written outside it.
  if (!refusal.empty()) game.term.ShowLine(refusal);
}

const Menu<EntryPoint>& PowerChoices() {
  static const Menu<EntryPoint> menu = [] {
    // No handler is given for other keys, so an unknown key ends the round in silence.
    Menu<EntryPoint> m{
        .prompt =
            [](Game& game) {
              const PlayerRecord me = game.Data().ReadPlayer(game.PlayerRec);
              game.term.ShowLine("");
              game.term.ShowLine("Quarks:" + Num(me.quarks()) + "   Cloaking:" + Num(me.cloaking()) +
                                 "   Shields:" + Num(me.shields()));
              for (const PowerUse& use : kPowerUses) {
                game.term.Color(kWhite);
                game.term.Effect(kUnderline);
                game.term.ShowLine(use.choice);
              }
            },
    };
    for (const PowerUse& use : kPowerUses) {
      // The row text is empty because the prompt prints the choices itself. The captured reference
      // stays valid because it names an element of kPowerUses, which lives as long as the program,
      // and not the loop variable's own storage.
      m.rows.push_back({use.key, "", kAlways, [&use](Game& game) -> Command {
                          AddPower(game, use);
                          return std::nullopt;
                        }});
    }
    return m;
  }();
  return menu;
}

}  // namespace

EntryPoint ComputerMenu(Game& game) {
  game.term.ShowLine("");
  ShowHeading(game, "<Computer activated>", kBlink);
  for (;;) {
    // Read afresh for each round: a ship lost during the last command ends the call here, before
    // another prompt appears, and the sector finder starts from the stored sector even if
    // CurrentSector was stale.
    const std::optional<PlayerRecord> me = CallerShip(game);
    if (!me) return EntryPoint::LeaveGame;
    game.CurrentSector = me->sector();
    if (const Command next = MenuRound(game, Commands())) return *next;
  }
}

void PortReport(Game& game) {
  const std::optional<int> s = AskSector(game, "What sector number is the port in? ");
  if (!s) return;
  const SectorRecord sector = game.Data().ReadSector(*s);
  // Ownership counts by player alone, so a team mate's fighters hide the port too. An owner left
  // on a sector with 0 fighters hides nothing.
  const bool guarded = sector.fighters() > 0 && sector.fighter_owner() != game.PlayerRec;
  if (sector.port() == 0 || guarded) {
    game.term.ShowLine("");
    game.term.ShowLine("I have no information about that port.");
  } else if (sector.port() == kSol) {
    ShowSolReport(game);
  } else {
    // Reached after the guard check, so a refused report leaves the stored stock as it was. Sol is
    // handled earlier and never gets to this update.
    const PortState port = UpdatePort(game, sector.port());
    ShowCommerceReport(game, port, game.Data().ReadPlayer(game.PlayerRec));
  }
}

// One round, whatever its result: after a choice, a refusal or an unknown key the player is back
// at the computer prompt.
void DefensePower(Game& game) { MenuRound(game, PowerChoices()); }

std::optional<int> AskSector(Game& game, const std::string& question) {
  // The upper bound follows the map in play. With 90 sectors, 0 and 91 both bring the range
  // message and the question again, while an empty answer gives nothing.
  const int sectors = game.Map().sectors();
  const std::optional<double> typed =
      AskNumber(game, {.text = question},
                {.longest = 4,
                 .whole = true,
                 .lowest = 1,
                 .highest = static_cast<double>(sectors),
                 .out_of_range = Refusal::kAskAgain,
                 .range_message = "Valid sector numbers are from 1 to" + Num(sectors) + "."});
  if (!typed) return std::nullopt;
  return static_cast<int>(*typed);
}

}  // namespace dh
