#pragma once
// The one handler of run-time faults that were not absorbed where they
// happened: the fatal report, then the call ends.
#include <source_location>
#include <string>

#include "door/terminal.h"
#include "store/fault.h"

namespace dh {

// Shows the fault's description line, the notice for the sysop and the error
// line through ReportFault, leaves the door and returns the exit status (1).
int OnRunTimeError(Terminal& term, const RunTimeError& error);

// Any other exception that ends the run: the same fatal report for error 51,
// described as "Internal error", with the detail on the local screen.
int OnUnexpectedError(Terminal& term, const std::string& detail,
                      std::source_location where = std::source_location::current());

}  // namespace dh
