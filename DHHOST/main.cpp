// DHHOST: lets callers without a board play, over SSH, telnet and a browser
// page; DHHOST --reset NAME sets a player's password. Exit status: 0 after a
// shutdown (SIGTERM) or a reset, 2 when the host cannot start or the command
// line, the name or the new password is wrong.
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "DHHOST/accounts.h"
#include "DHHOST/host.h"
#include "DHHOST/limits.h"
#include "DHHOST/names.h"
#include "DHHOST/options.h"

namespace {

using namespace dh::host;

// A line from standard input; at a terminal, asked without echo.
bool AskPassword(const std::string& prompt, std::string& line) {
  const bool terminal = ::isatty(STDIN_FILENO) != 0;
  termios saved{};
  if (terminal) {
    std::cout << prompt << std::flush;
    ::tcgetattr(STDIN_FILENO, &saved);
    termios quiet = saved;
    quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
  }
  const bool read = static_cast<bool>(std::getline(std::cin, line));
  if (terminal) {
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    std::cout << "\n";
  }
  return read;
}

int Reset(const std::string& name) {
  if (const std::string problem = NameProblem(name); !problem.empty()) {
    std::cerr << "DHHOST: --reset \"" << name << "\": " << problem << "\n";
    return 2;
  }
  AccountFile accounts;
  if (!accounts.Find(name) && !PlayerExists(name)) {
    std::cerr << "DHHOST: nobody called \"" << name << "\" has an account or plays in this universe\n";
    return 2;
  }
  std::string password, again;
  if (!AskPassword("New password for " + name + ": ", password) || !AskPassword("The same again: ", again)) {
    std::cerr << "DHHOST: no password given; nothing changed\n";
    return 2;
  }
  if (password != again || password.size() < kShortestPassword || password.size() > kLogInLineLimit) {
    std::cerr << "DHHOST: the passwords differ, or are not " << kShortestPassword << " to " << kLogInLineLimit
              << " characters long; nothing changed\n";
    return 2;
  }
  accounts.SetHash(name, HashPassword(password));
  std::cout << "The password of " << name << " is set.\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  HostOptions options;
  try {
    options = ParseHostOptions(argc, argv);
  } catch (const UsageError& e) {
    std::cerr << "DHHOST: " << e.what() << "\n" << kHostUsage << "\n";
    return 2;
  }
  if (!options.dir.empty() && ::chdir(options.dir.c_str()) != 0) {
    std::cerr << "DHHOST: cannot change to " << options.dir << ": " << std::strerror(errno) << "\n";
    return 2;
  }
  if (!StartSodium()) {
    std::cerr << "DHHOST: libsodium cannot start\n";
    return 2;
  }
  const std::string game_dir = std::filesystem::current_path().string();
  try {
    RequireUniverse(game_dir);
    if (!options.reset.empty()) return Reset(options.reset);
    asio::io_context io;
    Host host(io, options, game_dir);
    host.Run();
  } catch (const StartError& e) {
    std::cerr << "DHHOST: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    std::cerr << "DHHOST: " << e.what() << "\n";
    return 2;
  }
  return 0;
}
