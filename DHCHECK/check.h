#pragma once
// The universe checker: reads every file of the game directory (the current
// directory), names each thing the game relies on that does not hold and,
// when asked, mends what has one sound mend. While it works it holds the
// guards of the maintenance, the ranking, the occupant lists and the message
// files; the rest of play goes on, so each mend is made from the records as
// they stand when it runs, and --repair is for a quiet door.
#include <iosfwd>

namespace dh {

// Exit statuses of DHCHECK.
constexpr int kCheckClean = 0;
constexpr int kCheckFoundProblems = 1;
constexpr int kCheckUnreadable = 2;  // the directory, a file or a lock could not be had

// Writes one line per problem and a summary to out, failures to err, and
// returns the exit status. With repair, the files it changes are first copied
// to *.BAK, and the report says what was mended and what is left for the sysop.
int CheckUniverse(bool repair, std::ostream& out, std::ostream& err);

}  // namespace dh
