// DH500T: the game, started by a bulletin board for one caller (or by the
// sysop with --local). Exit status: 0 after the call, 1 after a fatal fault,
// 2 for a bad command line, drop file or environment.
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>

#include "DH2SUB/game.h"
#include "DH500T/driver.h"
#include "door/connect.h"
#include "door/run_time_error.h"

int main(int argc, char** argv) {
  using namespace dh;
  DoorOptions options;
  std::unique_ptr<Clock> clock;
  std::unique_ptr<RandomSource> random;
  std::unique_ptr<Kit> kit;
  RetryState retry;
  try {
    if (const std::optional<int> status = ParseDoorOptions(argc, argv, options)) return *status;
    clock = MakeClockFromEnvironment();
    random = MakeRandomFromEnvironment();
    if (!options.dir.empty() && ::chdir(options.dir.c_str()) != 0) {
      std::cerr << "DH500T: cannot change to " << options.dir << ": " << std::strerror(errno) << "\n";
      return 2;
    }
    kit = MakeKit(options, retry, *clock);
  } catch (const std::exception& e) {
    // DropFileError, or a bad DRIFTHAUL_NOW or DRIFTHAUL_SEED.
    std::cerr << "DH500T: " << e.what() << "\n";
    return 2;
  }
  Terminal term(*kit);
  Game game(term, *clock, *random);
  try {
    RunSession(game);
  } catch (const RunTimeError& e) {
    return OnRunTimeError(term, e);
  } catch (const CallEnded&) {
    return 0;
  } catch (const ScriptedRollError& e) {
    // DRIFTHAUL_ROLLS ran out or held a roll the game could not use.
    std::cerr << "DH500T: DRIFTHAUL_ROLLS: " << e.what() << "\n";
    return 2;
  } catch (const std::exception& e) {
    return OnUnexpectedError(term, e.what());
  } catch (...) {
    return OnUnexpectedError(term, "an exception of unknown kind");
  }
  return 0;
}
