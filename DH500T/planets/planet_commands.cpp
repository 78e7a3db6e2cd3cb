#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "DH2SUB/dialogue.h"
#include "DH2SUB/events.h"
#include "DH2SUB/menu.h"
#include "DH2SUB/ships.h"
#include "DH2SUB/planet_stock.h"
#include "DH2SUB/utility.h"
#include "DH500T/planets/planets.h"
#include "store/num.h"

namespace dh {
namespace {

using Command = std::optional<EntryPoint>;


// One of the planet's goods at its prompt.
struct Item {
  Commodity c;
  const char* take_heading;
  const char* price_line;  // in the price list of "I"
  float cost;              // credits a unit of productivity
  int highest;             // productivity
};
// The rows must stay in commodity order: ItemOf and the productivity question both find a row by
// number minus one. The price in price_line is plain text apart from cost, so the two have to be
// changed together.
constexpr Item kItems[] = {
    {kOre, "<Take Ore>", "1 - Ore costs       [200]", 200, 150},
    {kOrganics, "<Take organics>", "2 - Organics costs  [350]", 350, 150},
    {kEquipment, "<Take equipment>", "3 - Equipment costs [500]", 500, 150},
    {kQuarks, "<Take Quarks>", "4 - Quarks costs   [1000]", 1000, 200},
};
// There is no range check: c must be one of the four goods, numbered from 1, so kEquipment as 3
// gives the row at index 2.
const Item& ItemOf(Commodity c) { return kItems[c - 1]; }

// Reads the record anew on each call, which suits figures shown in a question. The updates below
// work on the record handed to them and not on this one.
PlayerRecord Me(Game& game) { return game.Data().ReadPlayer(game.PlayerRec); }

void Notice(Game& game, int colour, const std::string& text) {
  ShowPromptLine(game, {.text = text, .colour = colour, .new_line_first = true});
}

// How many more units of a good the ship can take: free holds for the
// trade goods, room in the 16-bit count for quarks.
int Room(const PlayerRecord& me, Commodity c) { return c == kQuarks ? kHighestInt - me.quarks() : me.empty_holds(); }
// Checks no limits: the caller must already have held n against the planet's stock and Room. Both
// records change by the same n, so no unit is made or lost; quarks go to their own count and use
// no hold.
void Move(PlayerRecord& me, PlanetRecord& planet, Commodity c, int n) {
  if (c == kQuarks) {
    me.set_quarks(me.quarks() + n);
  } else {
    me.set_cargo(c, me.cargo(c) + n);
  }
  planet.set_amount(c, planet.amount(c) - n);
}

// Takes one good; the question offers as much as the planet has and the
// ship has room for. The amount typed is taken from the planet's stock as
// stored once it is typed, while the planet is still open to the caller.
Command Take(Game& game, int planet, Commodity c) {
  Terminal& term = game.term;
  ShowHeading(game, ItemOf(c).take_heading);
  const int offered = std::max(0, std::min(Room(Me(game), c), game.Data().ReadPlanet(planet).amount(c)));
  const std::optional<double> typed =
      AskNumber(game, {.text = "How much [" + Num(offered).substr(1) + "]? ", .colour = kGreen, .new_line_first = true},
                {.longest = 5, .empty = offered, .whole = true});
  if (!typed) return {};
  const double n = *typed;
  const int mate = MateOwner(game, planet);
  enum { kTaken, kDefended, kTooMany, kNoRoom } outcome = kTaken;
  if (!UpdateShipAndPlanet(game, planet, [&](PlayerRecord& me, PlanetRecord& p) {
        if (!OpenTo(game, p, mate)) {
          outcome = kDefended;
        } else if (n < 0 || n > p.amount(c)) {
          outcome = kTooMany;
        } else if (n > Room(me, c)) {
          outcome = kNoRoom;
        } else {
          Move(me, p, c, static_cast<int>(n));
        }
      })) {
    return EntryPoint::Arrive;
  }
  if (outcome == kDefended) return DefenceCheck(game, planet);
  if (outcome == kTooMany) term.ShowLine("They don't have that many.");
  if (outcome == kNoRoom) {
    term.ShowLine(c == kQuarks ? CountLimitRefusal("quarks") : "You don't have enough free cargo holds.");
  }
  return {};
}

// Equipment, organics and ore while holds are free, then every quark, in
// one change of the records as stored, while the planet is still open to
// the caller; the lines follow once it is made.
Command TakeAll(Game& game, int planet) {
  ShowHeading(game, "<Take all>");
  const int mate = MateOwner(game, planet);
  bool defended = false;
  std::vector<Prompt> told;
  if (!UpdateShipAndPlanet(game, planet, [&](PlayerRecord& me, PlanetRecord& p) {
        defended = !OpenTo(game, p, mate);
        if (defended) return;
        int free = me.empty_holds();
        if (free <= 0) {
          told.push_back({.text = "You don't have any free holds."});
        } else {
          for (const Commodity c : {kEquipment, kOrganics, kOre}) {
            if (free == 0) {
              told.push_back({.text = "Your cargo holds are full.", .colour = kBrown});
              break;
            }
            const int n = std::min(free, std::max(0, p.amount(c)));
            free -= n;
            Move(me, p, c, n);
            told.push_back({.text = "You took [" + Num(n) + " ] holds of " + InfoOf(c).prompt_word,
                            .colour = kGreen,
                            .new_line_first = true});
          }
        }
        if (p.amount(kQuarks) > 0) {
          const int n = std::min(p.amount(kQuarks), Room(me, kQuarks));
          Move(me, p, kQuarks, n);
          told.push_back({.text = "You took [" + Num(n) + " ] <Quarks>"});
        }
      })) {
    return EntryPoint::Arrive;
  }
  if (defended) return DefenceCheck(game, planet);
  for (const Prompt& line : told) ShowPromptLine(game, line);
  return {};
}

// Troops on the planet that the caller may not move: another player's.
bool HeldByAnother(const PlanetRecord& p, int me) { return p.troops() > 0 && p.owner() > 0 && p.owner() != me; }

// Shares the caller's troops and the planet's between ship and planet; the
// caller becomes the owner, even of none. Computed from the troops as
// stored once the number is typed.
Command GroundTroops(Game& game, int planet) {
  Terminal& term = game.term;
  ShowHeading(game, "<Ground Troops>");
  term.ShowLine("");
  const char* const kHeld = "There are already Ground Troops here!";
  const PlanetRecord before = game.Data().ReadPlanet(planet);
  if (HeldByAnother(before, game.PlayerRec)) {
    Notice(game, kGreen, kHeld);
    return {};
  }
  Notice(game, kGreen, "You have [" + Num(Me(game).ground_troops() + before.troops()) + " ] available ground troops.");
  const std::optional<double> typed =
      AskNumber(game, {.text = "How many Ground troops do you want defending here? "},
                {.longest = std::numeric_limits<std::size_t>::max(), .whole = true, .lowest = 0});
  if (!typed) return {};
  const double n = *typed;
  enum { kPlaced, kHeldNow, kTooMany } outcome = kPlaced;
  if (!UpdateShipAndPlanet(game, planet, [&](PlayerRecord& me, PlanetRecord& p) {
        const int available = me.ground_troops() + p.troops();
        if (HeldByAnother(p, game.PlayerRec)) {
          outcome = kHeldNow;
        } else if (n > available || n > kHighestInt || available - n > kHighestInt) {
          outcome = kTooMany;
        } else {
          me.set_ground_troops(available - static_cast<int>(n));
          p.set_troops(static_cast<int>(n));
          p.set_owner(game.PlayerRec);
        }
      })) {
    return EntryPoint::Arrive;
  }
  if (outcome == kHeldNow) Notice(game, kGreen, kHeld);
  if (outcome == kTooMany) {
    term.Color(kWhite);
    term.ShowLine("You don't have that many!");
  }
  return {};
}

// "Ore", "Organics", "Equipment", "Quarks": the display name without its dots.
std::string ShortName(Commodity c) {
  const std::string name = InfoOf(c).display_name;
  // Without a dot find gives npos, and substr then returns the whole name.
  return name.substr(0, name.find('.'));
}

// Passes on the result of DefenceCheck, so a player who meets another's troops can be sent off the
// planet from here. A purchase of productivity ends in this report too, and so in the same check.
Command Report(Game& game, int planet) {
  ShowPlanetReport(game, planet, Me(game));
  return DefenceCheck(game, planet);
}

// Buys productivity of one good with the credits as stored, within its
// highest; asks again after a refusal.
Command IncreaseProductivity(Game& game, int planet) {
  Terminal& term = game.term;
  ShowHeading(game, "<Increase productivity>");
  term.ShowLine("");
  term.ShowNotice("You have [" + Num(Me(game).credits()) + " ] credits.");
  for (const Item& item : kItems) term.ShowNotice(item.price_line);
  term.ShowLine("");
  const std::optional<double> which = AskNumber(
      game, {.text = "Which one do you want to increase (1,2,3,4)? ", .colour = kBrown, .new_line_first = true},
      {.longest = 1, .whole = true, .lowest = 1, .highest = 4});
  if (!which) return {};
  // The bounds of the question, 1 to 4, keep this index inside the table.
  const Item& item = kItems[static_cast<int>(*which) - 1];
  // Only the two refusals come round again. The maximum is read anew each time, as another caller
  // may have raised the productivity meanwhile.
  for (;;) {
    if (game.Data().ReadPlanet(planet).productivity(item.c) >= item.highest) {
      term.ShowLine("It's at its maximum value.");
      return {};
    }
    const std::optional<double> typed = AskNumber(game, {.text = ShortName(item.c) + ": Increase by how many units? "},
                                                  {.longest = 5, .whole = true, .lowest = 1});
    if (!typed) return {};
    const int units = static_cast<int>(*typed);
    const float price = static_cast<float>(units) * item.cost;
    enum { kBought, kPastHighest, kTooPoor } outcome = kBought;
    float credits = 0;
    if (!UpdateShipAndPlanet(game, planet, [&](PlayerRecord& me, PlanetRecord& p) {
          // Kept for the refusal, which must name the credits it was decided on and not those
          // listed at the start of the command.
          credits = me.credits();
          // The limit is tested before the credits, so a player who fails both is told of the
          // limit. From 140, 20 more would pass 150 and is refused, while 10 more just reaches it.
          if (p.productivity(item.c) + units > item.highest) {
            outcome = kPastHighest;
          } else if (price > me.credits()) {
            outcome = kTooPoor;
          } else {
            // A price equal to the credits is accepted: 700 credits buy two units of organics at
            // 350 and leave 0.
            me.set_credits(me.credits() - price);
            p.set_productivity(item.c, p.productivity(item.c) + units);
          }
        })) {
      return EntryPoint::Arrive;
    }
    switch (outcome) {
      case kBought:
        return Report(game, planet);
      case kPastHighest:
        Notice(game, kGreen, "The most it can be is [" + std::to_string(item.highest) + "] units.");
        break;
      case kTooPoor:
        Notice(game, kGreen,
               std::string("You're too poor.  You only have ") + (item.c == kOrganics ? "<" : "[") + Num(credits) +
                   " ] credits.");
        break;
    }
  }
}

Command DestroyPlanet(Game& game, int planet) {
  Terminal& term = game.term;
  term.ShowLine("");
  ShowPromptLine(game, {.text = "*** DESTROY THE PLANET ***", .colour = kWhite, .effect = kBold, .bright = true});
  term.ShowLine("");
  if (!AskYesNoKey(game, {.text = "Are you sure (y/n) [N] ? ", .colour = kGreen, .new_line_first = true}, false)) {
    return {};
  }
  // The record is freed and the sector cleared together, once, while the
  // planet is still open to the caller: a caller on another node destroying
  // it at the same moment finds it gone, and troops placed meanwhile defend it.
  const int mate = MateOwner(game, planet);
  bool defended = false;
  if (!UpdateShipAndPlanet(game, planet, [&](PlayerRecord&, PlanetRecord& p) {
        defended = !OpenTo(game, p, mate);
        if (!defended) p.set_name_length(0);
      })) {
    return EntryPoint::Arrive;
  }
  if (defended) return DefenceCheck(game, planet);
  LogSysop(game, "  -  " + game.PlayerName + " destroyed the planet in sector" + Num(game.CurrentSector));
  term.ShowLine("");
  term.Color(kBrown);
  term.ShowLine("Planet destroyed.");
  return EntryPoint::Arrive;
}

}  // namespace

EntryPoint PlanetCommandPrompt(Game& game, int planet) {
  // Both helpers bind the planet's number, by value, so that each row holds a function of the game
  // alone, as the menu expects.
  const auto on = [planet](Command (*command)(Game&, int)) {
    return [planet, command](Game& g) { return command(g, planet); };
  };
  const auto take = [planet](Commodity c) { return [planet, c](Game& g) { return Take(g, planet, c); }; };
  const Menu<EntryPoint> menu{
      .rows =
          {
              {'1', "1 - Take ore", kAlways, take(kOre)},
              {'2', "2 - Take organics", kAlways, take(kOrganics)},
              {'3', "3 - Take equipment", kAlways, take(kEquipment)},
              {'4', "4 - Take Quarks", kAlways, take(kQuarks)},
              {'A', "A - Take <A>ll", kAlways, on(TakeAll)},
              {'D', "D - <D>estroy the planet", kAlways, on(DestroyPlanet)},
              {'G', "G - <G>round troops", kAlways, on(GroundTroops)},
              {'I', "I - <I>ncrease productivity", kAlways, on(IncreaseProductivity)},
              {'L', "L - <L>eave planet", kAlways, Goto(EntryPoint::Arrive)},
              {'R', "R - planet <R>eport", kAlways, on(Report)},
          },
      .prompt =
          [](Game& g) {
            g.term.ShowLine("");
            Notice(g, kBrown, "Planet command (? = help) [A]  ");
          },
      // Enter alone takes all.
      .read_key =
          [](Game& g) {
            const char key = ReadMenuKey(g);
            return key == '\r' ? 'A' : key;
          },
      .help_heading = [](Game& g) { g.term.ShowLine(""); },
      .help_line = [](Game& g, const std::string& line) { g.term.ShowNotice(line); },
      .on_other = UnknownPlanetKey,
      .before_command = LeaveIfShipLost<EntryPoint>,
  };
  for (;;) {
    // Asked before every round, as another caller can destroy the planet between two commands. It
    // cannot cover the time a command spends waiting for an answer; the updates check again for
    // that.
    if (PlanetGone(game, planet)) return EntryPoint::Arrive;
    if (const Command next = MenuRound(game, menu)) return *next;
  }
}

}  // namespace dh
