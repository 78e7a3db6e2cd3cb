#pragma once
// DHHOST's command line: one table of its options, their help and checks.
#include <optional>
#include <string>
#include <vector>

#include "DHHOST/limits.h"

namespace dh::host {

// An address to listen on; port 0 takes any free port (the host says which).
struct Listen {
  std::string address;
  unsigned short port = 0;
  std::string Text() const;  // "127.0.0.1:2323", "[::1]:2323"
};

// A universe served besides the default one, by its code.
struct UniverseDir {
  std::string code;  // in capitals (CodeOf)
  std::string dir;
};

struct HostOptions {
  std::string dir;  // the default universe's; empty: the current directory
  std::vector<UniverseDir> universes;  // --universe, in the order given
  std::optional<Listen> ssh = Listen{"127.0.0.1", 2222};
  std::optional<Listen> telnet = Listen{"127.0.0.1", 2323};
  std::optional<Listen> web = Listen{"127.0.0.1", 8023};
  std::optional<Listen> rlogin;  // boards' RLogin links; off unless named
  std::string tls_cert, tls_key;  // both or neither: the page over HTTPS and WSS
  int nodes = 4;  // each universe's
  int minutes = 60;   // minutes a call
  int hash_memory = kDefaultHashMemoryMiB;  // MiB for the password checks at once
  std::string reset;  // --reset NAME: set NAME's password and leave
  std::string add;    // --add NAME: make NAME's account and leave
};

// Reads the command line into options. The status to exit with when the
// host should not start: 0 after --help (on standard output), 2 after a
// usage error (one line on standard error); nothing when it should.
std::optional<int> ParseHostOptions(int argc, const char* const* argv, HostOptions& options);

}  // namespace dh::host
