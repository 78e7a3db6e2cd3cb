/*
 * Turns the command line into checked options and builds from them the Kit that links the game to
 * its player. ParseDoorOptions comes first, and MakeKit relies on its checks: without --local
 * there is a drop file, by absolute path. Local play takes the caller from the options and the
 * terminal; otherwise the drop file describes the caller and may name a socket. A refused command
 * line throws UsageError before a Kit is made.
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

namespace dh {
namespace {

constexpr char kUsage[] =
    "usage: DH500T --local [--name \"First Last\"] [--dir DIR]\n"
    "       DH500T [--stdio | --telnet-negotiate] [--sysop \"First Last\"] [--dir DIR] DROPFILE";

[[noreturn]] void Usage(const std::string& what) { throw UsageError(what + "\n" + kUsage); }

// fstat fails on a closed descriptor, and S_ISSOCK rules out an open file or pipe that happens to
// have the number.
bool IsOpenSocket(int fd) {
  struct stat st {};
  return fd >= 0 && ::fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

}  // namespace

DoorOptions ParseDoorOptions(int argc, char** argv) {
  DoorOptions o;
  // Records that --name was given at all, so that even an empty name is refused without --local.
  bool named = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument and moves i past it, so the loop does not read it again as an option
    // or drop file.
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) Usage(arg + " needs a value");
      return argv[++i];
    };
    if (arg == "--local") {
      o.local = true;
    } else if (arg == "--stdio") {
      o.stdio = true;
    } else if (arg == "--telnet-negotiate") {
      o.telnet_negotiate = true;
    } else if (arg == "--sysop") {
      o.sysop = value();
    } else if (arg == "--name") {
      o.name = value();
      named = true;
    } else if (arg == "--dir") {
      o.dir = value();
      if (o.dir.empty()) Usage("--dir needs a folder");
    } else if (arg.starts_with("-") && arg != "-") {
      Usage("unknown option " + arg);
    } else if (!o.drop_file.empty()) {
      Usage("only one drop file can be given");
    } else {
      o.drop_file = arg;
    }
  }
  // Combinations are checked after the loop, so the order of the options does not matter.
  if (o.telnet_negotiate && (o.local || o.stdio)) Usage("--telnet-negotiate is only for a socket door");
  if (o.local) {
    if (o.stdio) Usage("--local and --stdio exclude each other");
    if (!o.drop_file.empty()) Usage("--local takes no drop file");
    if (!o.sysop.empty()) Usage("--sysop is not for --local: the local player is the sysop");
  } else {
    if (named) Usage("--name is only for --local");
    if (o.drop_file.empty()) Usage("a drop file is needed (or --local)");
    // Named from where the program was started, before it changes to --dir.
    o.drop_file = std::filesystem::absolute(o.drop_file).string();
  }
  return o;
}

std::unique_ptr<Kit> MakeKit(const DoorOptions& options, RetryState& retry, Clock& clock) {
  if (options.local) {
    CallerInfo caller;
    SplitName(options.name, caller.first_name, caller.last_name);
    const char* term = std::getenv("TERM");
    // An unset TERM counts as ANSI; only "dumb" turns it off.
    caller.ansi = term == nullptr || std::strcmp(term, "dumb") != 0;
    return std::make_unique<StreamKit>(retry, clock, StreamKit::Link::kConsole, STDIN_FILENO, STDOUT_FILENO,
                                       caller);
  }
  DropFile drop = ReadDropFile(options.drop_file);
  // A name from --sysop replaces the one in the drop file.
  if (!options.sysop.empty()) SplitName(options.sysop, drop.caller.sysop_first_name, drop.caller.sysop_last_name);
  // With --stdio a socket named in the drop file is ignored. One that is not open only gives a
  // warning, and control falls through to standard input and output.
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
