#pragma once
// The one handler of run-time faults that were not absorbed where they
// happened: the fatal report, then the call ends.
#include "door/terminal.h"
#include "store/fault.h"

namespace dh {

// Shows the fault's description line, the notice for the sysop and the error
// line through ReportFault, leaves the door and returns the exit status (1).
int OnRunTimeError(Terminal& term, const RunTimeError& error);

}  // namespace dh
