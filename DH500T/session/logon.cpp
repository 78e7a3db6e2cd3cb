#include <utility>
#include <vector>

#include "DH2SUB/events.h"
#include "DH2SUB/ships.h"
#include "DH500T/session/session.h"
#include "store/clock.h"
#include "store/message_files.h"
#include "store/num.h"

namespace dh {
namespace {

std::string TeamTag(const PlayerRecord& p) {
  return p.on_team() == 1 ? "   Team [" + std::to_string(p.team()) + "]" : "";
}

// Ends the log-on: an empty line and a pause, then the game.
EntryPoint PauseAndEnter(Game& game) {
  game.term.ShowLine("");
  game.kit.KitPause();
  return EntryPoint::EnterGame;
}

void ReportEvent(Game& game, const EventMessage& m) {
  Terminal& term = game.term;
  if (m.var_a == kDeletedPlayer) {
    term.ShowLine("A deleted player destroyed" + Num(m.var_b) + " fighters.");
  } else if (m.var_a == kCabal) {
    term.ShowNotice("<The Cabal> destroyed [" + Num(m.var_b) + " ] fighters in sector [" + Num(m.var_c) + " ]");
  } else if ((m.type == kFightersDestroyed || m.type == kGroundTroopsDestroyed) && game.Map().IsPlayer(m.var_a)) {
    const PlayerRecord actor = game.Data().ReadPlayer(m.var_a);
    const char* what = m.type == kFightersDestroyed ? " ] of your fighters in sector [" : " ] of your ground troops in sector [";
    term.ShowNotice("<" + actor.name() + ">" + TeamTag(actor) + " destroyed [" + Num(m.var_b) + what +
                    Num(m.var_c) + " ]");
  }
}

// What happened to the caller's fleet since the last call. Each event is
// marked read once it has been shown, so a call that drops half-way loses
// none; the guard is held only while the file is read and while an event is
// marked, never while the caller's screen is written.
void ReportEvents(Game& game) {
  Terminal& term = game.term;
  term.ShowLine("");
  term.Color(kMagenta);
  term.ShowLine("The following happened to your fleet since your last time on:");
  term.ShowLine("");
  std::vector<std::pair<int, EventMessage>> waiting;
  EventFile events(game.retry, game.clock);
  {
    RecordFile::Guard guard(events.file(), kEventFileGuard);
    const std::vector<EventMessage> messages = events.ReadRange(2, events.Read(1).recipient);
    for (std::size_t i = 0; i < messages.size(); ++i) {
      const EventMessage& m = messages[i];
      if (m.recipient == game.PlayerRec && m.type != 0) waiting.emplace_back(static_cast<int>(i) + 2, m);
    }
  }
  for (const auto& [r, m] : waiting) {
    ReportEvent(game, m);
    RecordFile::Guard guard(events.file(), kEventFileGuard);
    events.Update(r, [&](EventMessage& now) {
      if (now == m) now.type = 0;
    });
  }
  if (waiting.empty()) {
    term.Color(kWhite);
    term.Effect(kBold);
    term.ShowLine("Nothing");
  }
}

// A new ship for a player who was killed, after telling him by whom.
EntryPoint NewShip(Game& game, int killer) {
  ReportDeath(game, killer);
  if (InitialiseShip(game, game.Today, game.PlayerRec)) {
    game.MustLeave = true;
    return EntryPoint::LeaveGame;
  }
  game.TurnsLeft = game.Data().ReadPlayer(game.PlayerRec).turns_left();
  return PauseAndEnter(game);
}

EntryPoint LogOnRules(Game& game) {
  Terminal& term = game.term;
  DataFile& data = game.Data();
  PlayerRecord p = data.ReadPlayer(game.PlayerRec);
  if (p.last_day_on() > game.Today) {
    term.ShowLine("I'm sorry, but you won't be allowed on for another" + Num(p.last_day_on() - game.Today) +
                  " day(s)");
    return EntryPoint::LeaveGame;
  }
  if (p.last_day_on() == game.Today) {
    if (p.killed_by() == kShipToInitialise) return NewShip(game, p.killed_by());
    term.ShowLine("You have been on today.");
    if (p.killed_by() == game.PlayerRec) {
      term.ShowLine("You killed yourself today. You will be allowed to play tomorrow.");
      return EntryPoint::LeaveGame;
    }
  }
  ReportEvents(game);
  // A ship destroyed meanwhile gets a new one, and no turns here. Turns
  // bought above the daily grant are kept.
  const int turns_per_day = data.settings().turns_per_day();
  int killer = 0;
  data.UpdatePlayer(game.PlayerRec, [&](PlayerRecord& r) {
    killer = r.killed_by();
    if (killer != 0) return;
    if (r.last_day_on() < game.Today && r.turns_left() <= turns_per_day) {
      r.set_turns_left(turns_per_day);
      r.set_last_day_on(game.Today);
    }
    p = r;
  });
  if (killer != 0) return NewShip(game, killer);
  term.ShowLine("");
  term.ShowNotice("You have [" + Num(p.turns_left()) + " ] turns today.");
  game.TurnsLeft = p.turns_left();
  term.ShowLine("");
  return PauseAndEnter(game);
}

// Claims the first free player record for the caller and gives it a new
// ship in the same locked update: two nodes never claim the same record, and
// a call that ends before the ship is placed still leaves a whole ship (it
// is placed at Sol at the next call). A deleted player's quarks, cloaking
// and ground troops stay in his freed record and the new ship would not
// replace them: the newcomer starts without them. A negative name length is
// damage, not a free record (a ship may still be listed there): such a
// record is logged and left alone.
int ClaimPlayerRecord(Game& game) {
  DataFile& data = game.Data();
  GameSettings settings = data.ReadAs<GameSettings>(1);
  settings.set_turns_per_day(data.settings().turns_per_day());
  auto free = [&](int r, const PlayerRecord& p) {
    if (p.name_length() < 0) {
      LogSysop(game, StampText(game.clock.Now()) + " Player record" + Num(r) + " has name length" +
                         Num(p.name_length()) + ": damaged, so not given to a new player");
    }
    return p.empty();
  };
  for (int r = data.ScanPlayers(2, free); r != 0; r = data.ScanPlayers(r + 1, free)) {
    bool claimed = false;
    data.UpdatePlayer(r, [&](PlayerRecord& p) {
      if (!p.empty()) return;
      p.set_name(game.PlayerName);
      NewShipFields(p, settings, game.Today);
      p.set_sector(0);
      p.set_quarks(0);
      p.set_cloaking(0);
      p.set_ground_troops(0);
      claimed = true;
    });
    if (claimed) return r;
  }
  return 0;
}

EntryPoint NewPlayer(Game& game) {
  Terminal& term = game.term;
  term.ShowLine("");
  term.Color(kMagenta);
  term.ShowLine("Entering a new player...");
  const int r = ClaimPlayerRecord(game);
  if (r == 0) {
    term.ShowLine("I'm sorry but the game is full.");
    term.ShowLine("Please leave a message for the Sysop so");
    term.ShowLine("he can save a space for you when one opens up.");
    LogSysop(game, StampText(game.clock.Now()) + " " + game.PlayerName + ": New player not allowed - game full.");
    return EntryPoint::LeaveGame;
  }
  game.PlayerRec = r;
  game.MyTeam = game.Data().ReadPlayer(r).team();
  LogSysop(game, StampText(game.clock.Now()) + " " + game.PlayerName + "(" + Num(r) + "): New Player logged on");
  term.ShowLine("");
  term.ShowLine("Notice: If you don't play this game for" + Num(game.Data().settings().days_until_deletion()) +
                " days, you will");
  term.ShowLine("be deleted to make room for someone else.");
  term.ShowLine("");
  if (InitialiseShip(game, game.Today, r)) {
    game.MustLeave = true;
    return EntryPoint::LeaveGame;
  }
  OfferInstructions(game);
  game.TurnsLeft = game.Data().ReadPlayer(r).turns_left();
  return EntryPoint::EnterGame;
}

}  // namespace

EntryPoint LogOn(Game& game) {
  Terminal& term = game.term;
  const KitBlock& b = game.kit.block;
  // A player's name has room for 40 characters; a longer one is cut so that
  // the caller finds his record again.
  game.PlayerName = (b.CallerFirstName + " " + b.CallerLastName).substr(0, kTextWidth);
  term.NewLineFirst = 1;
  term.ShowLine("<Welcome " + game.PlayerName + "!>");
  term.Color(kBlue);
  term.ShowLine("Searching my records for your name.");
  PlayerRecord found;
  const int r = game.Data().ScanPlayers(2, [&](int, const PlayerRecord& p) {
    if (p.name_length() < 1 || p.name() != game.PlayerName) return false;
    found = p;
    return true;
  });
  if (r != 0) {
    game.PlayerRec = r;
    game.MyTeam = found.team();
    game.PlayerName = found.name();
    LogSysop(game, StampText(game.clock.Now()) + " " + game.PlayerName + "(" + Num(r) + "): Logged on");
    return LogOnRules(game);
  }
  term.Color(kGreen);
  term.ShowLine("I can't find your record, so I am assuming you are a new player.");
  return NewPlayer(game);
}

}  // namespace dh
