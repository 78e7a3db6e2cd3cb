#pragma once
// The daily maintenance run: the universe ages once per day number.
#include "DH2SUB/game.h"

namespace dh {

// True when last_maintenance_day lies before today's day number (the
// settings are read again first).
bool MaintenanceDue(Game& game);

// The day's maintenance run, entered from StartGame once MaintenanceDue was
// true and "Running maintence program..." was shown. It waits while another
// node runs the maintenance and does nothing when that run has done the day,
// so one day is never maintained twice. It returns with the data file
// closed; StartGame then reopens it and checks again. last_maintenance_day is
// stored only at the end, so a run broken off is repeated by the next call.
void DailyMaintenance(Game& game);

}  // namespace dh
