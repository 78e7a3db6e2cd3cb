#include <algorithm>
#include <optional>

#include "DH2SUB/dialogue.h"
#include "DH2SUB/events.h"
#include "DH2SUB/menu.h"
#include "DH2SUB/movement.h"
#include "DH2SUB/sector_view.h"
#include "DH2SUB/ships.h"
#include "DH2SUB/utility.h"
#include "DH500T/combat/combat.h"
#include "store/num.h"

namespace dh {
namespace {

constexpr int kCabalBounty = 25;  // credits per Cabal fighter destroyed
constexpr float kConquestReward = 100000;

// Where a menu choice leads: nothing = back to the menu.
using Outcome = std::optional<EntryPoint>;

// A player on a team; an owner that is no player (a damaged file) is on none.
bool OnTeam(Game& game, int player) {
  return game.Map().IsPlayer(player) && game.Data().ReadPlayer(player).on_team() == 1;
}

// One attack on the sector's fighters, fought from the caller's fleet and
// the garrison as stored under the battle's locks.
struct Battle {
  enum Refusal { kNone, kTooMany, kGone } refusal = kNone;
  int lost = 0, destroyed = 0;
  int left = 0;           // the garrison after the battle
  bool shielded = false;  // the Cabal base's shields took the whole attack
};

// Who has the better of each exchange: a team against a lone ship, either
// way; the Cabal base fights the whole battle at once behind its shields.
enum class Odds { kEven, kDefender, kAttacker, kBase };

Odds OddsOf(Game& game, bool caller_on_team, int owner, bool owner_on_team) {
  if (game.CurrentSector == kCabalBase) return Odds::kBase;
  if (owner_on_team && !caller_on_team) return Odds::kDefender;
  if (caller_on_team && owner > 0 && !owner_on_team) return Odds::kAttacker;
  return Odds::kEven;
}

// The exchanges, until `garrison` fighters are destroyed or the committed
// are lost.
void Fight(RandomSource& chance, Odds odds, int committed, int garrison, Battle& b) {
  while (b.destroyed < garrison && b.lost < committed) {
    switch (odds) {
      case Odds::kBase:
        if (chance.Random(6) + chance.Random(6) == 7) {
          b.shielded = true;
          b.lost = committed;
        }
        while (b.destroyed < garrison && b.lost < committed) {
          if (chance.Random(2) == 1) ++b.destroyed; else ++b.lost;
        }
        break;
      case Odds::kDefender:
        if (chance.Random(10) > 6) ++b.lost; else ++b.destroyed;
        break;
      case Odds::kAttacker:
        if (chance.Random(10) > 6) ++b.destroyed; else ++b.lost;
        break;
      case Odds::kEven:
        if (chance.Random(2) == 1) ++b.lost; else ++b.destroyed;
        break;
    }
  }
}

// Fights the sector's fighters with some of the caller's. The battle is
// fought and settled inside the locks of the caller's ship and the sector,
// from both as stored there: what is reported, paid and told the owner is
// what this battle destroyed. A garrison emptied while the caller chose how
// many to send makes a battle of no exchange, reported as one, and the
// sector is entered; one taken over meanwhile, or a ship lost or moved
// meanwhile, fights no battle: Arrive shows the sector as it then stands, or
// ends the call.
Outcome Attack(Game& game) {
  Terminal& term = game.term;
  ShowHeading(game, "<Attack>");
  if (game.Data().ReadPlayer(game.PlayerRec).fighters() < 1) {
    term.ShowLine("You don't have any fighters!");
    return {};
  }
  // The garrison attacked is the one whose owner the caller faces now.
  const int owner = game.Data().ReadSector(game.CurrentSector).fighter_owner();
  const std::optional<double> value =
      AskNumber(game, {.text = "How many fighters do you wish to use? "},
                {.longest = 4, .whole = true, .lowest = 1, .highest = kMostFighters});
  if (!value) return {};
  const int committed = static_cast<int>(*value);
  // Read before the locks: the owner's record is not one of them.
  const bool owner_on_team = owner > 0 && OnTeam(game, owner);

  Battle b;
  game.Data().UpdatePlayerAndSector(game.PlayerRec, game.CurrentSector, [&](PlayerRecord& me, SectorRecord& sector) {
    b = {};
    if (ShipGoneFrom(game, me) || (sector.fighters() > 0 && sector.fighter_owner() != owner)) {
      b.refusal = Battle::kGone;
      return;
    }
    if (committed > me.fighters()) {
      b.refusal = Battle::kTooMany;
      return;
    }
    Fight(game.random, OddsOf(game, me.on_team() == 1, owner, owner_on_team), committed, sector.fighters(), b);
    me.set_fighters(me.fighters() - b.lost);
    if (owner < 0) me.set_credits(me.credits() + static_cast<float>(kCabalBounty * b.destroyed));
    b.left = sector.fighters() - b.destroyed;
    sector.set_fighters(std::max(0, b.left));
    if (b.left < 1) sector.set_fighter_owner(0);
  });
  if (b.refusal == Battle::kTooMany) {
    term.ShowLine("");
    term.ShowLine("You don't have that many fighters.");
    return {};
  }
  if (b.refusal == Battle::kGone) return EntryPoint::Arrive;
  // The owner of a garrison already gone hears of no battle against it.
  if (b.lost + b.destroyed > 0) {
    WriteEvent(game, b.destroyed, owner, game.PlayerRec, game.CurrentSector, kFightersDestroyed);
  }

  if (b.shielded) term.ShowLine("Hyperbolic Shields protect the Cabal Base");
  term.ShowNotice("You lost [" + Num(b.lost) + " ] fighters");
  term.ShowNotice("You destroyed [" + Num(b.destroyed) + " ] enemy fighters.");
  term.ShowLine("");
  if (owner < 0) {
    term.Color(kBrown);
    term.NewLineFirst = 1;
    term.ShowLine("You just recieved (" + Num(kCabalBounty * b.destroyed) + " ) credits for that.");
  }
  if (b.left >= 1) return {};
  term.ShowLine("You destroyed all the fighters.");
  if (game.CurrentSector == kCabalBase) return EntryPoint::ConquerCabalBase;
  ShowSector(game);
  return EntryPoint::CommandLoop;
}

// The retreat draw: the sector the caller came from, else a random warp out.
// Only a sector of the universe other than this one will do: a last_sector
// or warp that names none (a damaged record) counts as no place recorded.
// Nothing when no warp leads out of this sector.
std::optional<int> RetreatDestination(Game& game) {
  const auto usable = [&](int s) { return game.Map().IsSector(s) && s != game.CurrentSector; };
  const int last = game.Data().ReadPlayer(game.PlayerRec).last_sector();
  if (usable(last)) return last;
  if (std::none_of(game.WarpList.begin() + 1, game.WarpList.end(), usable)) return {};
  int to = 0;
  while (!usable(to)) to = game.WarpList[game.random.Random(6)];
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
  bool gone = false, left_one = false;
  int fighters = 0;
  game.Data().UpdatePlayer(game.PlayerRec, [&](PlayerRecord& r) {
    gone = ShipGoneFrom(game, r);
    if (gone) return;
    left_one = r.fighters() >= 1;
    if (left_one) r.set_fighters(r.fighters() - 1);
    fighters = r.fighters();
  });
  if (gone) return EntryPoint::Arrive;  // which ends a lost ship's call, or shows where it stands
  // The outcome is written before the caller is told, so that a call that
  // ends on the next line leaves him dead, or where he retreated to.
  if (!left_one && game.random.Random(2) == 2) {
    KillPlayer(game, 0, game.PlayerRec, game.PlayerRec);
    term.Color(kBlue);
    term.ShowLine("You didn't escape!");
    term.ShowLine("Your ship has been destroyed!");
    term.ShowLine("");
    term.Color(kBlue);
    term.ShowLine("You will start over tomorrow with a new ship.");
    return EntryPoint::LeaveGame;
  }
  const bool stranded = MoveShip(game, *to);
  if (left_one) {
    term.ShowNotice("You have [" + Num(fighters) + " ] fighter(s) left.");
  } else {
    term.ShowLine("You escaped!");
  }
  return stranded ? EntryPoint::LeaveGame : EntryPoint::Arrive;
}

// Quit from a guarded sector; the ship stays among the fighters.
Outcome Quit(Game& game) {
  for (;;) {
    ShowHeading(game, "<Quit>", kBold);
    const Reply reply = AskYesNoKey(game, {.text = "Are you sure (Y/N)?  [N]", .colour = kWhite, .effect = kBlink});
    if (reply == Reply::kEnter) continue;
    if (reply == Reply::kYes) return EntryPoint::LeaveGame;
    return {};
  }
}

Outcome Display(Game& game) {
  ShowHeading(game, "<Display>");
  ShowSector(game);
  return {};
}

Outcome Info(Game& game) {
  ShowHeading(game, "<Info>");
  ShowShipInfo(game);
  return {};
}

}  // namespace

EntryPoint GuardedSectorMenu(Game& game) {
  Terminal& term = game.term;
  ShowSector(game);
  term.ShowLine("");
  term.Color(kBrown);
  term.ShowLine("You have to destroy the fighters before you can enter this sector.");
  // Both counts are shown again at every return to the menu, but not after Enter.
  bool show_fighters = true;
  const Menu<EntryPoint> menu{
      .rows = {{'A', "A - <A>ttack", kAlways, Attack},
               {'D', "D - re<D>isplay sector", kAlways, Display},
               {'I', "I - <I>nformation about your ship", kAlways, Info},
               {'Q', "Q - <Q>uit the game", kAlways, Quit},
               {'R', "R - <R>etreat", kAlways, Retreat}},
      .prompt =
          [&](Game& g) {
            if (show_fighters) {
              const int mine = g.Data().ReadPlayer(g.PlayerRec).fighters();
              const int theirs = g.Data().ReadSector(g.CurrentSector).fighters();
              g.term.ShowLine("");
              g.term.ShowLine("Fighters:" + Num(mine) + " /" + Num(theirs));
            }
            show_fighters = true;
            ShowPromptLine(g, {.text = "Option? (A,D,I,Q,R,?):  ", .colour = kGreen, .new_line_first = true});
          },
      .help_heading =
          [](Game& g) {
            g.term.Color(kWhite);
            g.term.ShowLine("Help");
            g.term.ShowLine("");
          },
      .help_line = [](Game& g, const std::string& line) { g.term.ShowNotice(line); },
      .on_enter =
          [&](Game& g) {
            ShowPromptLine(g, {.text = "? = <HELP>", .colour = kBrown, .new_line_first = true});
            show_fighters = false;
          },
      .on_other =
          [](Game& g) {
            g.term.ShowLine("");
            ShowPromptLine(g, {.text = "Invalid command. (? = HELP)", .colour = kBrown, .new_line_first = true});
          },
      .before_command = LeaveIfShipLost<EntryPoint>,
  };
  return RunMenu(game, menu);
}

EntryPoint ConquerCabalBase(Game& game) {
  Terminal& term = game.term;
  // The base is restocked and paid for in one change, and only while the
  // Cabal does not hold it and the caller's ship is there: another caller's
  // conquest may have restocked it since this caller found it free.
  bool conquered = false;
  game.Data().UpdatePlayerAndSector(game.PlayerRec, kCabalBase, [&](PlayerRecord& me, SectorRecord& base) {
    conquered = !ShipGoneFrom(game, me) && (base.fighters() == 0 || base.fighter_owner() >= 0);
    if (!conquered) return;
    base.set_fighters(kCabalBaseFighters);
    base.set_fighter_owner(kCabal);
    me.set_credits(me.credits() + kConquestReward);
  });
  if (!conquered) return EntryPoint::Arrive;
  LogNews(game, "Congratulations go to " + game.PlayerName + " who invaded the Cabal empire on " +
                    DateText(game.clock.Now()) + " and received 100,000 points!");
  term.ShowLine("");
  term.ShowLine("");
  term.Color(kWhite);
  term.ShowLine("Congratulations!  You've defeated the cabal and gained 100,000 points!");
  term.Color(kWhite);
  term.ShowLine("Unfortunately, victory is fleeting...");
  return EntryPoint::Arrive;
}

}  // namespace dh
