#pragma once
// The universe initialisation dialogue. Answers are read line by line from
// `in`, so a sysop can pipe them; the dialogue goes to `out`, failures to
// `err`. Every file is built under a temporary name in the game directory
// and put in place only when the whole dialogue has been answered.
#include <iosfwd>

namespace dh {

// What differs between the 500- and the 200-sector programs.
struct Edition {
  const char* title;     // the banner's title line
  int sectors;
  int ports;
  int sector_count;      // stored in the settings record
  const char* log_text;  // ends the sysop log line
  const char* tables;    // the built-in tables, as ParseTables reads them
};

// Returns the exit status: 0 when the universe was made or the sysop chose
// not to, 1 when input ended early or a file could not be made.
int RunInitialisation(const Edition& edition, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace dh
