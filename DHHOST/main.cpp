// DHHOST: lets callers without a board play, over SSH, telnet and a browser
// page; DHHOST --reset NAME sets a player's password, DHHOST --add NAME makes
// an account. Exit status: 0 after a shutdown (SIGTERM), --help, a reset or
// an account made, 2 when the host cannot start or the command line, the
// name or the new password is wrong.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <filesystem>
#include <iostream>

#include "DHHOST/account_commands.h"
#include "DHHOST/accounts.h"
#include "DHHOST/host.h"
#include "DHHOST/host_options.h"

using namespace dh::host;

int main(int argc, char** argv) {
  HostOptions options;
  if (const auto status = ParseHostOptions(argc, argv, options)) return *status;
  for (UniverseDir& u : options.universes) u.dir = std::filesystem::absolute(u.dir).lexically_normal().string();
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
    for (const UniverseDir& u : options.universes) RequireUniverse(u.dir);
    const auto exists = [&](const std::string& name) {
      return UniverseHasPlayer(game_dir, name) ||
             std::any_of(options.universes.begin(), options.universes.end(),
                         [&](const UniverseDir& u) { return UniverseHasPlayer(u.dir, name); });
    };
    if (!options.reset.empty()) return ResetAccount(options.reset, exists);
    if (!options.add.empty()) return AddAccount(options.add);
    asio::io_context io;
    Host host(io, options, game_dir);
    ReportAccountProblems(host);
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
