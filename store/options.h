#pragma once
// DH5.DAT, the installation options, and DHNAME.DAT, the aliases. Both live
// in the game directory; a malformed line is a run-time error, and so is a
// missing DH5.DAT. A missing DHNAME.DAT holds no alias yet (a sysop may switch
// aliases on by hand); AddAlias creates it.
#include <string>

namespace dh {

class Clock;
struct RetryState;

inline constexpr const char* kOptionsFileName = "DH5.DAT";
inline constexpr const char* kAliasFileName = "DHNAME.DAT";

struct Options {
  std::string scoreboard_file;  // line 1, as typed
  std::string idle_time;        // line 2, as typed
  int aliases = 0;              // line 3: 1 yes, 0 no
  int max_time = 0;             // line 4, minutes per call
};

// DH5.DAT of the game directory dir ("" the current directory).
Options ReadOptions(const std::string& dir = "");

// On a match of the caller's board names replaces them by the alias names
// and returns true; otherwise leaves them unchanged and returns false. Names
// are compared as AddAlias stores them (a double quote as an apostrophe).
bool FindAlias(std::string& first, std::string& last);
// True when some entry's alias first name, a blank and alias last name is
// name, compared as AddAlias stores it.
bool AliasTaken(const std::string& name);
// Reads every entry of DHNAME.DAT: a missing file or a malformed line is the
// run-time error FindAlias would meet there.
void ReadAllAliases();
// Appends one entry of four quoted fields. The file cannot hold a double
// quote inside a field, so each one becomes an apostrophe.
void AddAlias(const std::string& first, const std::string& last, const std::string& alias_first,
              const std::string& alias_last);
// AddAlias unless AliasTaken finds the alias, both under one exclusive lock
// of DHNAME.DAT, so that two callers never register one alias; false when
// it is taken. A lock that stays busy is waited for as any other.
bool ClaimAlias(RetryState& retry, Clock& clock, const std::string& first, const std::string& last,
                const std::string& alias_first, const std::string& alias_last);

}  // namespace dh
