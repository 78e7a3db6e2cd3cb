/*
 * Reads the command line into DoorOptions and builds from them the kit that carries the call.
 * ParseDoorOptions comes first: it rejects options that clash and leaves either local play or the
 * absolute path of a drop file. MakeKit relies on that and picks the console, the socket the drop
 * file names, or standard input and output.
 */
#include "door/connect.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>

#include "door/drop_file.h"
#include "door/stream_kit.h"
#include "store/command_line.h"

namespace dh {
namespace {

// The number comes from a drop file, so it may be negative, closed here or an ordinary file; fstat
// fails on a closed one, and each of these gives false.
bool IsOpenSocket(int fd) {
  struct stat st {};
  return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

// An empty result means the options are filled in and the start can go on; a value is the status
// to end with.
std::optional<int> ParseDoorOptions(int argc, const char* const* argv, DoorOptions& o) {
  CLI::App app("Drifthaul: the game, a door that a board starts for one caller with its drop file, "
               "or that the sysop plays at this terminal with --local.",
               "DH500T");
  app.footer(
      "Forms:\n"
      "  DH500T --local [--name \"First Last\"] [--dir DIR]\n"
      "  DH500T [--stdio | --telnet-negotiate] [--sysop \"First Last\"] [--dir DIR] DROPFILE");
  CLI::Option* local = app.add_flag("--local", o.local, "play at this terminal, as the sysop");
  app.add_option("--name", o.name, "the local player's name")->type_name("\"First Last\"")->needs(local);
  CLI::Option* stdio =
      app.add_flag("--stdio", o.stdio, "the caller is on standard input and output, whatever the drop file says");
  CLI::Option* negotiate = app.add_flag("--telnet-negotiate", o.telnet_negotiate,
                                        "on the drop file's socket, offer echo and suppress-go-ahead to the client");
  CLI::Option* sysop =
      app.add_option("--sysop", o.sysop, "the sysop's name shown instead of the drop file's")->type_name("\"First Last\"");
  app.add_option("--dir", o.dir, "the game directory (changed to first)")
      ->check(CLI::Validator(
          [](const std::string& dir) { return dir.empty() ? std::string("needs a folder") : std::string(); }, ""))
      ->type_name("DIR");
  CLI::Option* drop = app.add_option("DROPFILE", o.drop_file, "the board's DOOR32.SYS, DOOR.SYS or DORINFOn.DEF");
  local->excludes(stdio)->excludes(negotiate)->excludes(sysop)->excludes(drop);
  stdio->excludes(negotiate);
  // DROPFILE can't simply be marked required, since --local excludes it; this check runs once the
  // options are parsed, when both are known.
  app.callback([&] {
    if (!o.local && o.drop_file.empty()) throw CLI::RequiredError("DROPFILE (or --local)");
  });
  if (const std::optional<int> status = ParseCommandLine(app, argc, argv)) return status;
  // Named from where the program was started, before it changes to --dir.
  if (!o.local) o.drop_file = std::filesystem::absolute(o.drop_file).string();
  return std::nullopt;
}

std::unique_ptr<Kit> MakeKit(const DoorOptions& options, RetryState& retry, Clock& clock) {
  if (options.local) {
    CallerInfo caller;
    SplitName(options.name, caller.first_name, caller.last_name);
    const char* term = std::getenv("TERM");
    // An unset TERM counts as ANSI; only exactly "dumb" turns it off.
    caller.ansi = term == nullptr || std::strcmp(term, "dumb") != 0;
    return std::make_unique<StreamKit>(retry, clock, StreamKit::Link::kConsole, STDIN_FILENO, STDOUT_FILENO,
                                       caller);
  }
  DropFile drop = ReadDropFile(options.drop_file);
  if (!options.sysop.empty()) SplitName(options.sysop, drop.caller.sysop_first_name, drop.caller.sysop_last_name);
  // --stdio wins over a socket named in the drop file. A handle that is no open socket gets the
  // warning and falls through to the standard streams below, with the caller's details from the
  // drop file kept.
  if (drop.names_socket && !options.stdio) {
    if (IsOpenSocket(drop.socket)) {
      return std::make_unique<StreamKit>(retry, clock, StreamKit::Link::kTelnet, drop.socket, drop.socket,
                                         drop.caller, options.telnet_negotiate);
    }
    std::cerr << "DH500T: " << options.drop_file << ": comm handle " << drop.socket
              << " is not an open socket; the caller is taken to be on standard input and output\n";
  }
  return std::make_unique<StreamKit>(retry, clock, StreamKit::Link::kStdio, STDIN_FILENO, STDOUT_FILENO,
                                     drop.caller);
}

}  // namespace dh
