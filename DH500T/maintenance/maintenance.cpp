#include "DH500T/maintenance/maintenance.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "DH2SUB/events.h"
#include "DH2SUB/ships.h"
#include "DH2SUB/utility.h"
#include "DH500T/maintenance/cabal.h"
#include "store/clock.h"
#include "store/undo_journal.h"

namespace dh {
namespace {

constexpr int kCloakingDecay = 10;

void ShowHeading(Game& game) {
  Terminal& term = game.term;
  term.ShowLine("");
  term.Color(kWhite);
  term.ShowLine("Drifthaul maintence program");
  term.Color(kGreen);
  term.NewLineFirst = 1;
  term.ShowLine("Copyright (C) 2026 the Drifthaul developers");
  term.ShowLine("");
  term.Color(kBrown);
  term.ShowLine("This program is run once per day.");
}

// Cloaking wears down on every record; players absent since the deletion
// limit day are deleted, in record order.
void AgePlayers(Game& game, int deletion_limit) {
  DataFile& data = game.Data();
  auto leaving = [&](const PlayerRecord& r) { return r.last_day_on() <= deletion_limit && r.name_length() != 0; };
  std::vector<int> due;
  data.ScanPlayers(2, [&](int p, const PlayerRecord& r) {
    if (r.cloaking() != 0 || leaving(r)) due.push_back(p);
    return false;
  });
  std::vector<std::pair<int, PlayerRecord>> deleted;
  data.UpdatePlayers(due, [&](int p, PlayerRecord& r) {
    r.set_cloaking(std::max(0, r.cloaking() - kCloakingDecay));
    if (leaving(r)) deleted.emplace_back(p, r);
  });
  for (const auto& [p, player] : deleted) {
    if (DeletePlayer(game, p, player.name())) LogSysop(game, "  - " + player.name() + " deleted from game");
  }
}

// The run's changes go through an undo journal, so that one broken off is
// undone by the next call before that repeats it. The compression comes
// first and outside the journal: one broken off is finished by the next.
void RunMaintenance(Game& game) {
  game.MaintenanceRunning = true;
  ShowHeading(game);
  CompressMessages(game);
  UndoJournal journal(game.retry, DayNumber(game));
  LogSysop(game, StampText(game.clock.Now()) + " Maintence program ran");

  const GameSettings settings = game.Data().ReadSettings();
  game.term.ShowLine("");
  const int deletion_limit = DayNumber(game) - settings.days_until_deletion();
  game.term.Color(kGreen);
  game.term.ShowLine("Deleting inactive players");
  AgePlayers(game, deletion_limit);

  game.term.ShowLine("");
  game.term.ShowText("Moving the Cabal.");
  LogSysop(game, "    Cabal report:");
  MoveCabal(game);

  const int today = DayNumber(game);
  game.Data().UpdateSettings([&](GameSettings& s) { s.set_last_maintenance_day(today); });
  journal.Finish();
}

// While it lives, a hang-up or a time limit waits for the end of the run.
class HeldCall {
 public:
  explicit HeldCall(Kit& kit) : kit_(kit) { kit_.HoldCall(true); }
  ~HeldCall() { kit_.HoldCall(false); }
  HeldCall(const HeldCall&) = delete;
  HeldCall& operator=(const HeldCall&) = delete;

 private:
  Kit& kit_;
};

}  // namespace

EntryPoint DailyMaintenance(Game& game) {
  {
    // Another node's run is waited for as any busy lock is (Permission
    // denied once the run's retries are spent), after a line that says so.
    RecordFile::Guard guard(game.Data().file(), kMaintenanceGuard, [&] {
      game.term.ShowLine("Waiting for the daily maintenance on another node...");
      game.kit.Flush();
    });
    const LeftJournal left =
        SettleUndoJournal(game.retry, game.clock, game.Data().ReadSettings().last_maintenance_day());
    if (left.found && !left.readable) {
      LogSysop(game, StampText(game.clock.Now()) + " " + kUndoJournalName +
                         " could not be read: removed, and nothing of the run it was kept for undone");
    }
    if (MaintenanceDue(game)) {
      HeldCall held(game.kit);
      RunMaintenance(game);
    }
  }
  game.data.reset();
  game.MaintenanceRunning = false;
  return EntryPoint::StartGame;
}

}  // namespace dh
