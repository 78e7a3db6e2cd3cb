#pragma once
// The daily maintenance run: the universe ages once per day number.
#include "DH2SUB/entry_point.h"
#include "DH2SUB/game.h"

namespace dh {

// The day's maintenance run, entered from StartGame once MaintenanceDue was
// true and "Running maintence program..." was shown. It waits while another
// node runs the maintenance (saying so; Permission denied when the run's
// retries run out) and does nothing when that run has done the day, so one
// day is never maintained twice. While it runs, the call is held: a caller
// who hangs up ends his call only once the day is stored. A run broken off
// by a kill or a fault is undone by the next call before that repeats it
// (store/undo_journal.h). It leaves the data file closed and goes on at
// StartGame, which reopens it and checks again.
EntryPoint DailyMaintenance(Game& game);

}  // namespace dh
