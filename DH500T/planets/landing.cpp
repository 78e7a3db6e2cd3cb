#include <algorithm>
#include <limits>
#include <string>

#include "DH2SUB/dialogue.h"
#include "DH2SUB/events.h"
#include "DH2SUB/menu.h"
#include "DH2SUB/planet_stock.h"
#include "DH2SUB/ships.h"
#include "DH2SUB/utility.h"
#include "DH500T/planets/planets.h"
#include "store/num.h"

namespace dh {
namespace {

constexpr float kPlanetPrice = 10000;

PlayerRecord Me(Game& game) { return game.Data().ReadPlayer(game.PlayerRec); }

// A line in its colour, after a line end of its own.
void Notice(Game& game, int colour, const std::string& text) {
  ShowPromptLine(game, {.text = text, .colour = colour, .new_line_first = true});
}

void TellGone(Game& game) {
  game.term.Color(kMagenta);
  game.term.ShowLine("There isn't a planet in this sector.");
}

// Asks for the new planet's name until it fits: what can be shown of it
// (every caller who enters the sector sees it), capitalised; "" when
// nothing is left of the answer.
std::string AskPlanetName(Game& game) {
  Terminal& term = game.term;
  for (;;) {
    ShowPrompt(
        game,
        {.text = "What do you want to <name> this planet? (40 chars. max)? ", .colour = kBlue, .new_line_first = true});
    term.AskLine();
    std::string name = PrintableText(WithoutEscapes(term.LineText));
    if (name.size() <= static_cast<std::size_t>(kTextWidth)) {
      Capitalise(name);
      return name;
    }
    term.ShowLine("");
    term.ShowLine("You are limited to 40 characters. That is" + Num(static_cast<double>(name.size())) + " characters.");
  }
}

// The first free planet record from `from` on, as stored now; 0 when none.
int FreePlanet(Game& game, int from) {
  for (int k = from; k <= game.Map().planets(); ++k) {
    if (game.Data().ReadPlanet(k).name_length() == 0) return k;
  }
  return 0;
}

enum class Claim { kMade, kShipGone, kRecordTaken, kSectorHasOne, kTooPoor, kAllTaken };

// Makes the free record `planet` the sector's new planet, paid from the
// credits as stored. The planet's lock is taken inside the ship's and the
// sector's, in record order like every pair of locks, so that the record,
// the sector and the price change together or not at all.
Claim ClaimPlanet(Game& game, int planet, const std::string& name) {
  DataFile& data = game.Data();
  const DateTime now = game.clock.Now();
  Claim claim = Claim::kMade;
  data.UpdatePlayerAndSector(game.PlayerRec, game.CurrentSector, [&](PlayerRecord& me, SectorRecord& sector) {
    if (ShipGoneFrom(game, me)) {
      claim = Claim::kShipGone;
      return;
    }
    if (sector.planet() != 0) {
      claim = Claim::kSectorHasOne;
      return;
    }
    if (me.credits() < kPlanetPrice) {
      claim = Claim::kTooPoor;
      return;
    }
    data.UpdatePlanet(planet, [&](PlanetRecord& p) {
      if (p.name_length() != 0) {
        claim = Claim::kRecordTaken;
        return;
      }
      p.set_name(name);
      for (const Commodity c : kPlanetGoods) {
        p.set_productivity(c, 1);
        p.set_amount(c, 1);
        p.set_amount_fraction(c, 0);
      }
      p.set_troops(0);
      p.set_owner(0);
      p.set_last_update_day(DayNumber(now, data.settings().start_year()));
      p.set_last_update_minute(MinuteOfDay(now));
    });
    if (claim != Claim::kMade) return;
    sector.set_planet(planet);
    me.set_credits(me.credits() - kPlanetPrice);
  });
  return claim;
}

// Claims the first free record; one that another node takes meanwhile is
// passed by for the next.
Claim BuyPlanet(Game& game, const std::string& name) {
  for (int k = FreePlanet(game, 1); k != 0; k = FreePlanet(game, k + 1)) {
    const Claim claim = ClaimPlanet(game, k, name);
    if (claim != Claim::kRecordTaken) return claim;
  }
  return Claim::kAllTaken;
}

void AllTaken(Game& game) {
  game.term.ShowLine("");
  game.term.ShowLine("I'm sorry, but all planets are taken.");
  game.term.ShowLine("One has to be destroyed before you can buy a planet.");
}

void TooPoor(Game& game) { Notice(game, kGreen, "You're too <poor> to buy one."); }

EntryPoint CreatePlanet(Game& game) {
  Terminal& term = game.term;
  std::string name;
  while (name.empty()) {
    term.NewLineFirst = 1;
    term.ShowLine("You have [" + Num(Me(game).credits()) + " ] credits.");
    const bool buy = AskYesNoLine(
        game, {.text = "Do you wish to <buy> a planet(y/n) [N]? ", .colour = kGreen, .new_line_first = true}, false,
        'N');
    if (!buy) return EntryPoint::Arrive;
    if (FreePlanet(game, 1) == 0) {
      AllTaken(game);
      return EntryPoint::Arrive;
    }
    name = AskPlanetName(game);
  }
  switch (BuyPlanet(game, name)) {
    case Claim::kMade:
      break;
    case Claim::kShipGone:
      return EntryPoint::Arrive;  // which ends a lost ship's call, or shows where it stands
    case Claim::kRecordTaken:
    case Claim::kAllTaken:
      AllTaken(game);
      return EntryPoint::Arrive;
    case Claim::kSectorHasOne:
      // Another caller bought this sector's planet while the name was typed.
      term.ShowLine("");
      term.ShowLine("There is already a planet there!");
      return EntryPoint::Arrive;
    case Claim::kTooPoor:
      TooPoor(game);
      return EntryPoint::Arrive;
  }
  LogSysop(game, "  -  " + game.PlayerName + " made a planet: " + name);
  term.ShowLine("");
  term.Color(kWhite);
  term.ShowLine("Planet created");
  return EntryPoint::Arrive;
}

enum class Defence { kMayLand, kKickedOff, kMustFight };

// Team mates land freely on each other's planets; team 0 is no team.
bool TeamMates(const PlayerRecord& me, const PlayerRecord& owner) { return me.team() > 0 && me.team() == owner.team(); }

// The planet's troops as stored now against the caller: the owner, his team
// mates and anybody at an undefended planet may land. `owner` is the owner
// of the troops found.
Defence CheckDefence(Game& game, int planet, int& owner) {
  Terminal& term = game.term;
  DataFile& data = game.Data();
  const PlanetRecord p = data.ReadPlanet(planet);
  owner = p.owner();
  if (p.troops() <= 0) return Defence::kMayLand;
  if (p.owner() == game.PlayerRec) {
    Notice(game, kGreen, "You have [" + Num(p.troops()) + " ] troops defending this planet");
    return Defence::kMayLand;
  }
  const PlayerRecord me = Me(game);
  term.ShowLine("");
  Notice(game, kGreen, "There are" + Num(p.troops()) + " ground troops defending this planet!");
  if (data.map().IsPlayer(p.owner())) {
    const PlayerRecord owner_record = data.ReadPlayer(p.owner());
    Notice(game, kGreen, "Belong to: <" + owner_record.name() + ">");
    if (TeamMates(me, owner_record)) return Defence::kMayLand;
  }
  if (me.ground_troops() < 1) {
    term.Color(kWhite);
    term.ShowLine("You have no troops to attack with. You are being kicked off the planet.");
    return Defence::kKickedOff;
  }
  term.Color(kBrown);
  term.ShowLine("You must destroy the ground troops before landing.");
  term.ShowLine("");
  term.ShowLine("Ground Troops, Yours:" + Num(me.ground_troops()) + "   Enemy:" + Num(p.troops()));
  return Defence::kMustFight;
}

// kCheckAgain: back to the defence check, which decides from the planet as
// it then stands.
enum class Battle { kCheckAgain, kLeft };

// One battle of the caller's troops against the troops of `owner` on the
// planet: one against one until the defenders are dead or the troops
// committed are lost (at least one exchange, even with none committed). It
// is fought and settled inside the locks of the ship, the sector and the
// planet, from the troops stored there: what is reported and told the owner
// is what this battle did. Troops killed meanwhile make a battle of no
// exchange, reported as such; troops that changed hands since the defence
// check are not fought, nor by a ship lost or moved meanwhile.
std::optional<Battle> Attack(Game& game, int planet, int owner) {
  const double typed = AskNumber(game, {.text = "How many troops do you wish to use? "},
                                 {.longest = std::numeric_limits<std::size_t>::max(), .empty = 0, .whole = true})
                           .value();
  if (typed < 0) return Battle::kLeft;
  enum { kFought, kTooMany, kChanged } outcome = kFought;
  int lost = 0, killed = 0, own_left = 0, enemy_left = 0;
  if (!UpdateShipAndPlanet(game, planet, [&](PlayerRecord& me, PlanetRecord& p) {
        lost = killed = 0;
        if (typed > me.ground_troops()) {
          outcome = kTooMany;
          return;
        }
        if (p.troops() > 0 && p.owner() != owner) {
          outcome = kChanged;
          return;
        }
        outcome = kFought;
        const int committed = static_cast<int>(typed);
        // At least one exchange, even with none committed, but none
        // against no troops.
        if (p.troops() > 0) {
          do {
            if (game.random.Random(2) == 1) {
              ++lost;
            } else {
              ++killed;
            }
          } while (p.troops() > killed && lost < committed);
        }
        me.set_ground_troops(std::max(0, me.ground_troops() - lost));
        p.set_troops(p.troops() - killed);
        if (p.troops() == 0) p.set_owner(0);
        own_left = me.ground_troops();
        enemy_left = p.troops();
      })) {
    return Battle::kLeft;
  }
  if (outcome == kTooMany) {
    game.term.ShowLine("You don't have that many troops.");
    return std::nullopt;
  }
  if (outcome == kChanged) return Battle::kCheckAgain;
  if (killed > 0 && game.Map().IsPlayer(owner)) {
    WriteEvent(game, killed, owner, game.PlayerRec, game.CurrentSector, kGroundTroopsDestroyed);
  }
  Notice(game, kGreen, "You lost [" + Num(lost) + " ] troop(s), [" + Num(own_left) + " ] remain.");
  Notice(game, kGreen, "You destroyed [" + Num(killed) + " ] enemy troops, [" + Num(enemy_left) + " ] remain.");
  return Battle::kCheckAgain;
}

Menu<Battle> BattleMenu(int planet, int owner) {
  return {
      // The help list ends with an empty line.
      .rows = {{'A', "<A> - Attack", kAlways, [planet, owner](Game& g) { return Attack(g, planet, owner); }},
               {'R', "<R> - Retreat\n", kAlways, Goto(Battle::kLeft)}},
      .prompt = [](Game& g) { Notice(g, kGreen, "Option? (A,R,?):  "); },
      .help_heading = [](Game& g) { g.term.ShowNotice("<Help>"); },
      .help_line =
          [](Game& g, const std::string& line) {
            if (line.empty()) {
              g.term.ShowLine("");
            } else {
              g.term.ShowNotice(line);
            }
          },
      .on_enter = [](Game& g) { Notice(g, kBrown, "? = <HELP>"); },
      .on_other = UnknownPlanetKey,
      // A ship lost or moved meanwhile fights no more: Arrive ends the call
      // or shows where it stands.
      .before_command = [](Game& g) -> std::optional<Battle> {
        if (ShipGoneFrom(g, Me(g))) return Battle::kLeft;
        return std::nullopt;
      },
  };
}

EntryPoint Land(Game& game, int planet) {
  ShowPlanetReport(game, planet, Me(game));
  if (const std::optional<EntryPoint> away = DefenceCheck(game, planet)) return *away;
  return PlanetCommandPrompt(game, planet);
}

}  // namespace

EntryPoint LandOrCreatePlanet(Game& game) {
  Terminal& term = game.term;
  Notice(game, kBrown, "<Land/Create Planet>");
  term.ShowLine("");
  if (InUnion(game.CurrentSector)) {
    Notice(game, kMagenta, "You can't create planets in the Union (sectors 1-7)");
    return EntryPoint::CommandLoop;
  }
  term.Color(kWhite);
  term.ShowLine("Landing...");
  const int planet = game.Data().ReadSector(game.CurrentSector).planet();
  if (planet != 0) return Land(game, planet);
  term.Color(kMagenta);
  term.ShowLine("There isn't a planet in this sector.");
  Notice(game, kGreen, "Planets cost [10000] credits.");
  if (Me(game).credits() < kPlanetPrice) {
    TooPoor(game);
    return EntryPoint::Arrive;
  }
  return CreatePlanet(game);
}

std::optional<EntryPoint> DefenceCheck(Game& game, int planet) {
  for (;;) {
    if (PlanetGone(game, planet)) return EntryPoint::Arrive;
    int owner = 0;
    switch (CheckDefence(game, planet, owner)) {
      case Defence::kMayLand:
        return std::nullopt;
      case Defence::kKickedOff:
        return EntryPoint::Arrive;
      case Defence::kMustFight:
        break;
    }
    if (RunMenu(game, BattleMenu(planet, owner)) == Battle::kLeft) return EntryPoint::Arrive;
  }
}

bool PlanetGone(Game& game, int planet) {
  DataFile& data = game.Data();
  const bool gone =
      data.ReadSector(game.CurrentSector).planet() != planet || data.ReadPlanet(planet).name_length() == 0;
  if (gone) TellGone(game);
  return gone;
}

bool UpdateShipAndPlanet(Game& game, int planet, const std::function<void(PlayerRecord&, PlanetRecord&)>& change) {
  DataFile& data = game.Data();
  bool ship_gone = false, there = false;
  // The sector is locked as well: a record freed meanwhile may already be
  // another sector's new planet. The planet's lock comes last, in record
  // order.
  data.UpdatePlayerAndSector(game.PlayerRec, game.CurrentSector, [&](PlayerRecord& me, SectorRecord& sector) {
    ship_gone = ShipGoneFrom(game, me);
    if (ship_gone || sector.planet() != planet) return;
    data.UpdatePlanet(planet, [&](PlanetRecord& p) {
      there = p.name_length() != 0;
      if (there) change(me, p);
      if (there && p.name_length() == 0) sector.set_planet(0);
    });
  });
  if (ship_gone) return false;
  if (!there) TellGone(game);
  return there;
}

int MateOwner(Game& game, int planet) {
  DataFile& data = game.Data();
  const int owner = data.ReadPlanet(planet).owner();
  if (!data.map().IsPlayer(owner) || !TeamMates(Me(game), data.ReadPlayer(owner))) return 0;
  return owner;
}

bool OpenTo(const Game& game, const PlanetRecord& p, int mate) {
  return p.troops() <= 0 || p.owner() == game.PlayerRec || (mate != 0 && p.owner() == mate);
}

void UnknownPlanetKey(Game& game) {
  ShowPromptLine(game, {.text = "Invalid command.  Enter ? for help", .colour = kWhite, .effect = kBold});
}

}  // namespace dh
