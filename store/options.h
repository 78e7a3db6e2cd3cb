#pragma once
// DH5.DAT, the installation options, and DHNAME.DAT, the aliases.
#include <string>

namespace dh {

inline constexpr const char* kOptionsFileName = "DH5.DAT";
inline constexpr const char* kAliasFileName = "DHNAME.DAT";

struct Options {
  std::string scoreboard_file;  // line 1, as typed
  std::string idle_time;        // line 2, as typed
  int aliases = 0;              // line 3: 1 yes, 0 no
  int max_time = 0;             // line 4, minutes per call
};

}  // namespace dh
