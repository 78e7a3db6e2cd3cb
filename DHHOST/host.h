#pragma once
// The host: its listeners, the callers' log-ins, the nodes and the log. One
// thread runs it all (SSH connections, password hashes and the log-in's
// file work aside).
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "DHHOST/accounts.h"
#include "DHHOST/addresses.h"
#include "DHHOST/asio.h"
#include "DHHOST/login.h"
#include "DHHOST/options.h"

namespace dh::host {

// Why the host cannot start, in one line; main prints it and exits with 2.
struct StartError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kHostLogName = "DHHOST.LOG";
inline constexpr const char* kHostKeyName = "DHHOST.KEY";

// A line of the host's log: the local time, the text, the line end.
std::string LogLine(const std::string& text);

// A listening socket on the address, or StartError naming what it was for.
asio::ip::tcp::acceptor OpenListener(asio::io_context& io, const Listen& where, const std::string& what);

// StartError unless the game directory (the current directory) holds a universe.
void RequireUniverse(const std::string& game_dir);
// True when the universe in the current directory has a player of that name.
bool PlayerExists(const std::string& name);

class SshServer;
class WebServer;

class Host {
 public:
  // Opens every listener in the game directory (the current directory);
  // StartError when one cannot be had.
  Host(asio::io_context& io, const HostOptions& options, const std::string& game_dir);
  ~Host();

  // Takes callers until SIGTERM (or SIGINT), then hangs up every call and
  // returns when every connection and door has ended.
  void Run();

  asio::io_context& io() { return io_; }
  AddressBook& addresses() { return addresses_; }
  bool stopping() const { return stopping_; }
  // A caller whose telnet stream is ready (a telnet connection, or the host's
  // end of a relayed SSH or WebSocket connection): the log-in, then a node.
  void Serve(Stream stream, std::string way, AddressBook::Ticket ticket);
  // The text of the scoreboard file named in DH5.DAT (empty when there is none yet).
  std::string Scoreboard() const;
  // A line of the host's log.
  void Log(const std::string& text);

 private:
  struct Node {
    bool busy = false;
    pid_t pid = -1;
    bool ended = false;
    int status = 0;
    std::string name;
    Stream* socket = nullptr;
    std::unique_ptr<asio::steady_timer> done;
  };

  Task<void> AcceptTelnet();
  Task<void> Call(Stream stream, std::string way, AddressBook::Ticket ticket);
  Task<void> WaitForSignals();
  Task<void> ReapDoors();
  void Stop();
  // Once the host is stopping and its last call has ended, nothing is left to
  // wait for and Run returns.
  void CheckDone();
  int FreeNodes() const;

  asio::io_context& io_;
  HostOptions options_;
  std::string game_dir_, door_program_;
  AccountFile accounts_;
  AddressBook addresses_;
  // A log-in's account lookup never waits behind other callers' hashes.
  asio::thread_pool hashes_{2}, files_{1};
  LogInContext context_;
  std::optional<asio::ip::tcp::acceptor> telnet_;
  std::unique_ptr<SshServer> ssh_;
  std::unique_ptr<WebServer> web_;
  std::vector<Node> nodes_;
  std::set<Stream*> logging_in_;
  int calls_ = 0;  // callers being served (logging in or playing)
  std::atomic<bool> stopping_ = false;
  asio::signal_set stop_signals_, child_signals_;
  int log_fd_ = -1;
};

}  // namespace dh::host
