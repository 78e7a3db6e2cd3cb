// DHCHECK [--dir DIR] [--repair]: the sysop's universe checker. Exit status:
// 0 all is well, 1 problems found, 2 the directory (or a file or a lock in
// it) could not be had, or a bad command line.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "DHCHECK/check.h"
#include "store/command_line.h"

int main(int argc, char** argv) {
  CLI::App app("Checks the universe in the game directory and names each problem; exits 0 when it finds none, 1 when "
               "it finds some, 2 when the directory cannot be checked.",
               "DHCHECK");
  std::string dir;
  bool repair = false;
  app.add_option("--dir", dir, "the game directory (default: the current directory)")->option_text("DIR");
  app.add_flag("--repair", repair,
               "mend each problem that has one sound mend, after copying the files it changes to *.BAK");
  if (const std::optional<int> status = dh::ParseCommandLine(app, argc, argv)) return *status;
  if (!dir.empty() && ::chdir(dir.c_str()) != 0) {
    std::cerr << "DHCHECK: cannot change to " << dir << ": " << std::strerror(errno) << "\n";
    return dh::kCheckUnreadable;
  }
  try {
    return dh::CheckUniverse(repair, std::cout, std::cerr);
  } catch (...) {
    std::cerr << "DHCHECK: failed with an exception of unknown kind\n";
    return dh::kCheckUnreadable;
  }
}
