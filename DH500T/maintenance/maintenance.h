#pragma once
// The daily maintenance run: the universe ages once per day number.
#include "DH2SUB/game.h"

namespace dh {

// True when last_maintenance_day lies before today's day number (the
// settings are read again first).
bool MaintenanceDue(Game& game);

// The day's maintenance run, entered from StartGame once MaintenanceDue was
// true and "Running maintence program..." was shown. It waits while another
// node runs the maintenance (saying so; Permission denied when the run's
// retries run out) and does nothing when that run has done the day, so one
// day is never maintained twice. While it runs, the call is held: a caller
// who hangs up ends his call only once the day is stored. A run broken off
// by a kill or a fault is undone by the next call before that repeats it
// (store/undo_journal.h). It returns with the data file closed; StartGame
// then reopens it and checks again.
void DailyMaintenance(Game& game);

}  // namespace dh
