#include "DH500T/combat/guarded_sector.h"

#include <initializer_list>
#include <optional>

#include "DH2SUB/events.h"
#include "DH2SUB/movement.h"
#include "DH2SUB/sector_view.h"
#include "DH2SUB/ships.h"
#include "DH2SUB/typed_number.h"
#include "DH2SUB/utility.h"
#include "store/num.h"

namespace dh {
namespace {

constexpr int kCabalBounty = 25;  // credits per Cabal fighter destroyed
constexpr float kConquestReward = 100000;
constexpr int kBaseGarrison = 3000;

// Where a menu choice leads: nothing = back to the menu.
using Outcome = std::optional<EntryPoint>;

bool OnTeam(Game& game, int player) { return game.Data().ReadPlayer(player).on_team() == 1; }

// Fights the sector's fighters with some of the caller's.
Outcome Attack(Game& game, int my_fighters, const SectorRecord& sector) {
  Terminal& term = game.term;
  ShowHeading(game, "<Attack>");
  if (my_fighters < 1) {
    term.ShowLine("You don't have any fighters!");
    return {};
  }
  term.ShowText("How many fighters do you wish to use? ");
  term.AskLine();
  const double value = DecimalValue(term.LineText);
  if (term.LineText.size() > 4 || value < 1 || value > 9999 || value != static_cast<int>(value)) return {};
  const int committed = static_cast<int>(value);
  if (committed > my_fighters) {
    term.ShowLine("");
    term.ShowLine("You don't have that many fighters.");
    return {};
  }
  const int enemy_fighters = sector.fighters();
  int owner = sector.fighter_owner();
  int lost = 0, destroyed = 0;
  while (destroyed < enemy_fighters && lost < committed) {
    owner = game.Data().ReadSector(game.CurrentSector).fighter_owner();
    const bool defender_on_team = owner > 0 && OnTeam(game, owner);
    const bool caller_on_team = OnTeam(game, game.PlayerRec);
    RandomSource& chance = game.random;
    if (game.CurrentSector == kCabalBase) {
      if (chance.Random(6) + chance.Random(6) == 7) {
        term.ShowLine("Hyperbolic Shields protect the Cabal Base");
        lost = committed;
      }
      while (destroyed < enemy_fighters && lost < committed) {
        if (chance.Random(2) == 1) ++destroyed; else ++lost;
      }
    } else if (defender_on_team && !caller_on_team) {
      if (chance.Random(10) > 6) ++lost; else ++destroyed;
    } else if (caller_on_team && owner > 0 && !defender_on_team) {
      if (chance.Random(10) > 6) ++destroyed; else ++lost;
    } else {
      if (chance.Random(2) == 1) ++lost; else ++destroyed;
    }
  }

  const bool cabal = owner < 0;
  const int bounty = cabal ? kCabalBounty * destroyed : 0;
  game.Data().UpdatePlayer(game.PlayerRec, [&](PlayerRecord& r) {
    r.set_fighters(my_fighters - lost);
    r.set_credits(r.credits() + static_cast<float>(bounty));
  });
  const int left = enemy_fighters - destroyed;
  WriteEvent(game, destroyed, owner, game.PlayerRec, game.CurrentSector, kFightersDestroyed);
  game.Data().UpdateSector(game.CurrentSector, [&](SectorRecord& r) {
    r.set_fighters(left < 1 ? 0 : left);
    if (left < 1) r.set_fighter_owner(0);
  });

  term.ShowNotice("You lost [" + Num(lost) + " ] fighters");
  term.ShowNotice("You destroyed [" + Num(destroyed) + " ] enemy fighters.");
  term.ShowLine("");
  if (cabal) {
    term.Color(kBrown);
    term.NewLineFirst = 1;
    term.ShowLine("You just recieved (" + Num(bounty) + " ) credits for that.");
  }
  if (left >= 1) return {};
  term.ShowLine("You destroyed all the fighters.");
  if (game.CurrentSector == kCabalBase) return ConquerCabalBase(game);
  ShowSector(game);
  return EntryPoint::CommandLoop;
}

// The retreat draw: the sector the caller came from, else a random warp out.
// Nothing when no warp leads out of this sector.
std::optional<int> RetreatDestination(Game& game) {
  bool way_out = false;
  for (int i = 1; i <= 6; ++i) way_out = way_out || (game.WarpList[i] != 0 && game.WarpList[i] != game.CurrentSector);
  int to = game.Data().ReadPlayer(game.PlayerRec).last_sector();
  if (to != 0 && to != game.CurrentSector) return to;
  if (!way_out) return {};
  while (to == 0 || to == game.CurrentSector) to = game.WarpList[game.random.Random(6)];
  return to;
}

Outcome Retreat(Game& game) {
  Terminal& term = game.term;
  ShowHeading(game, "<Retreat>");
  const std::optional<int> to = RetreatDestination(game);
  if (!to) {
    term.ShowLine("You can't get there from here.");
    return {};
  }
  int fighters = game.Data().ReadPlayer(game.PlayerRec).fighters();
  if (fighters >= 1) {
    game.Data().UpdatePlayer(game.PlayerRec, [&](PlayerRecord& r) {
      fighters = r.fighters() - 1;
      r.set_fighters(fighters);
    });
    term.ShowNotice("You have [" + Num(fighters) + " ] fighter(s) left.");
  } else if (game.random.Random(2) == 1) {
    term.ShowLine("You escaped!");
  } else {
    term.Color(kBlue);
    term.ShowLine("You didn't escape!");
    term.ShowLine("Your ship has been destroyed!");
    term.ShowLine("");
    term.Color(kBlue);
    term.ShowLine("You will start over tomorrow with a new ship.");
    KillPlayer(game, 0, game.PlayerRec, game.PlayerRec);
    return EntryPoint::LeaveGame;
  }
  if (MoveShip(game, *to)) return EntryPoint::LeaveGame;
  return EntryPoint::Arrive;
}

// Quit from a guarded sector; the ship stays among the fighters.
Outcome Quit(Game& game) {
  Terminal& term = game.term;
  for (;;) {
    ShowHeading(game, "<Quit>", kBold);
    term.Color(kWhite);
    term.Effect(kBlink);
    term.ShowLine("Are you sure (Y/N)?  [N]");
    term.AskKey();
    if (term.LineText == "\r") continue;
    if (term.LineText == "Y") return EntryPoint::LeaveGame;
    return {};
  }
}

void ShowHelp(Game& game) {
  Terminal& term = game.term;
  term.Color(kWhite);
  term.ShowLine("Help");
  term.ShowLine("");
  for (const char* line : {"A - <A>ttack", "D - re<D>isplay sector", "I - <I>nformation about your ship",
                           "Q - <Q>uit the game", "R - <R>etreat"}) {
    term.ShowNotice(line);
  }
}

}  // namespace

EntryPoint GuardedSectorMenu(Game& game) {
  Terminal& term = game.term;
  ShowSector(game);
  term.ShowLine("");
  term.Color(kBrown);
  term.ShowLine("You have to destroy the fighters before you can enter this sector.");
  bool show_fighters = true;
  int my_fighters = 0;
  SectorRecord sector;
  for (;;) {
    if (show_fighters) {
      my_fighters = game.Data().ReadPlayer(game.PlayerRec).fighters();
      sector = game.Data().ReadSector(game.CurrentSector);
      term.ShowLine("");
      term.ShowLine("Fighters:" + Num(my_fighters) + " /" + Num(sector.fighters()));
    }
    term.Color(kGreen);
    term.NewLineFirst = 1;
    term.ShowLine("Option? (A,D,I,Q,R,?):  ");
    term.AskKey();
    show_fighters = true;
    const char key = term.LineText.empty() ? '\r' : term.LineText[0];
    Outcome next;
    switch (key) {
      case 'A': next = Attack(game, my_fighters, sector); break;
      case 'D':
        ShowHeading(game, "<Display>");
        ShowSector(game);
        break;
      case 'I':
        ShowHeading(game, "<Info>");
        ShowShipInfo(game);
        break;
      case 'Q': next = Quit(game); break;
      case 'R': next = Retreat(game); break;
      case '?': ShowHelp(game); break;
      case '\r':
        term.Color(kBrown);
        term.NewLineFirst = 1;
        term.ShowLine("? = <HELP>");
        show_fighters = false;
        break;
      default:
        term.ShowLine("");
        term.Color(kBrown);
        term.NewLineFirst = 1;
        term.ShowLine("Invalid command. (? = HELP)");
    }
    if (next) return *next;
  }
}

EntryPoint ConquerCabalBase(Game& game) {
  Terminal& term = game.term;
  term.ShowLine("");
  term.ShowLine("");
  term.Color(kWhite);
  term.ShowLine("Congratulations!  You've defeated the cabal and gained 100,000 points!");
  term.Color(kWhite);
  term.ShowLine("Unfortunately, victory is fleeting...");
  game.Data().UpdateSector(kCabalBase, [](SectorRecord& r) {
    r.set_fighters(kBaseGarrison);
    r.set_fighter_owner(kCabal);
  });
  game.Data().UpdatePlayer(game.PlayerRec, [](PlayerRecord& r) { r.set_credits(r.credits() + kConquestReward); });
  LogNews(game, "Congratulations go to " + game.PlayerName + " who invaded the Cabal empire on " +
                    DateText(game.clock.Now()) + " and received 100,000 points!");
  return EntryPoint::Arrive;
}

}  // namespace dh
