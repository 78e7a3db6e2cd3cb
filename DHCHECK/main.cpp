// DHCHECK [--dir DIR] [--repair]: the sysop's universe checker. Exit status:
// 0 all is well, 1 problems found, 2 the directory (or a file or a lock in
// it) could not be had, or a bad command line.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>

#include "DHCHECK/check.h"

namespace {

constexpr const char* kUsage = "usage: DHCHECK [--dir DIR] [--repair]";

}  // namespace

int main(int argc, char** argv) {
  std::string dir;
  bool repair = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--repair") {
      repair = true;
    } else if (arg == "--dir" && i + 1 < argc) {
      dir = argv[++i];
    } else {
      std::cerr << "DHCHECK: " << (arg == "--dir" ? "--dir needs a value" : arg + ": not understood") << "\n"
                << kUsage << "\n";
      return dh::kCheckUnreadable;
    }
  }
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
