#pragma once
// Choosing and opening the caller's connection from the command line and the
// board's drop file.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "door/kit.h"
#include "store/clock.h"

namespace dh {

// The command line of DH500T; its forms and checks are the table in
// ParseDoorOptions.
struct DoorOptions {
  bool local = false;
  bool stdio = false;
  // On a socket: offer echo and suppress-go-ahead to the client, for a
  // telnet server that has not negotiated them itself.
  bool telnet_negotiate = false;
  std::string drop_file;
  std::string name;
  std::string sysop;  // shown in the banner instead of the drop file's
  std::string dir;
};

// A drop file that is missing, unreadable or too short; the message names the
// file and what is wrong. main prints it on standard error and exits with
// status 2 before anything is sent to the caller.
struct DropFileError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Fills options from the command line's one table (store/command_line.h).
// Returns the status to exit with when the program should stop here: 0 after
// --help, 2 after a command line the table refuses (said in one line on
// standard error).
std::optional<int> ParseDoorOptions(int argc, const char* const* argv, DoorOptions& options);

// The kit for the connection the options name: the local console, standard
// input and output, or the telnet socket a DOOR32.SYS of comm type 2 hands
// over. With --stdio the caller is on standard input and output whatever the
// drop file says; without it, a comm type 2 whose handle is not an open
// socket means standard input and output too (said on standard error). Reads
// the drop file (DropFileError); the caller then calls KitStart. Does not
// change directory: main does that with options.dir first.
std::unique_ptr<Kit> MakeKit(const DoorOptions& options, RetryState& retry, Clock& clock);

}  // namespace dh
