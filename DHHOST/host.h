#pragma once
// The host: its listeners, the callers' log-ins, the nodes and the log. One
// thread runs it all (SSH connections, password hashes and the log-in's
// file work aside).
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "DHHOST/accounts.h"
#include "DHHOST/addresses.h"
#include "DHHOST/asio.h"
#include "DHHOST/board_shares.h"
#include "DHHOST/boards.h"
#include "DHHOST/door.h"
#include "DHHOST/links.h"
#include "DHHOST/login.h"
#include "DHHOST/password_checks.h"
#include "DHHOST/nodes.h"
#include "DHHOST/host_options.h"

namespace dh::host {

// Why the host cannot start, in one line; main prints it and exits with 2.
struct StartError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline constexpr const char* kHostLogName = "DHHOST.LOG";
inline constexpr const char* kHostKeyName = "DHHOST.KEY";
// Held locked by the running host, with its process id in it: one host per
// game directory.
inline constexpr const char* kHostRunName = "DHHOST.PID";

// What a caller the host turns away reads, in one line, before his
// connection closes.
inline constexpr char kTooManyConnections[] =
    "Too many callers from your address or logging in; please call again later.";
inline constexpr char kTooManyLoggingIn[] = "Too many callers are logging in just now; please call again later.";
inline constexpr char kAllBusy[] = "All nodes are busy; please call again later.";
inline constexpr char kGoingDown[] = "The host is going down; please call again later.";
// What a board's link the host turns away reads.
inline constexpr char kNotLinked[] = "This host takes links only from the boards it serves; ask your sysop.";
inline constexpr char kBadOpening[] = "The link's opening was not understood; ask your sysop.";
inline constexpr char kNoName[] = "Your board sent no name to play under; ask your sysop.";
inline constexpr char kNoUniverse[] = "Your board's callers may not play that universe; ask your sysop.";
inline constexpr char kBoardBusy[] = "All of this board's nodes are busy; please call again later.";
inline constexpr char kBoardTooFast[] =
    "Too many of this board's callers are coming in just now; please call again later.";

// A caller's socket as the host wants it: no delay for small writes, and
// keep-alives, so that a caller who vanishes without a word ends his call.
void SetUpCallerSocket(int fd);
// Says the line to a connection the host will not serve, and closes it.
Task<void> SendAway(Stream stream, std::string line);

// A line of the host's log: the local time, the text, the line end.
std::string LogLine(const std::string& text);

// A listening socket on the address, or StartError naming what it was for.
asio::ip::tcp::acceptor OpenListener(asio::io_context& io, const Listen& where, const std::string& what);

// StartError unless the game directory holds a universe.
void RequireUniverse(const std::string& game_dir);
// True when the universe in the game directory has a player of that name.
bool UniverseHasPlayer(const std::string& game_dir, const std::string& name);

class SshServer;
class WebServer;

class Host {
 public:
  // Opens every listener; the host's own files are in the default universe's
  // game directory (the current directory, game_dir), and the other
  // universes' directories are options.universes (absolute paths).
  // StartError when one cannot be had.
  Host(asio::io_context& io, const HostOptions& options, const std::string& game_dir);
  ~Host();

  // Takes callers until SIGTERM, SIGQUIT or SIGINT, then hangs up every call
  // and returns when every connection and door has ended. SIGHUP reads the
  // boards file again.
  void Run();

  asio::io_context& io() { return io_; }
  AddressBook& addresses() { return addresses_; }
  bool stopping() const { return stopping_; }
  // A caller whose telnet stream is ready (a telnet connection, or the host's
  // end of a relayed SSH or WebSocket connection): the log-in, then a node.
  void Serve(Stream stream, std::string way, AddressBook::Ticket ticket);
  // A board's caller whose link is accepted, on his telnet stream (the host's
  // end of his relayed RLogin or SSH connection): his player, then a node.
  // He plays in the universe of that code ("" the default), which the host
  // serves.
  void ServeLink(Stream stream, std::string way, const Board& board, const std::string& universe,
                 LinkedCaller caller, BoardShares::Ticket ticket);
  // The boards as last read; safe on any thread.
  std::shared_ptr<const std::vector<Board>> Boards() const;
  BoardShares& shares() { return shares_; }
  // True when the host serves the universe of that code ("" the default).
  bool Serves(const std::string& universe) { return Find(universe) != nullptr; }
  // The text of the universe's scoreboard file named in its DH5.DAT (empty
  // when there is none yet).
  std::string Scoreboard(const std::string& universe);
  // A line of the host's log.
  void Log(const std::string& text);

 private:
  struct Waiting;  // a log-in that waits for its first bytes, then in line

  struct Universe {
    Universe(std::string c, std::string d, int node_count)
        : code(std::move(c)), dir(d), nodes(std::move(d), node_count),
          door_ended(static_cast<std::size_t>(node_count)) {}
    std::string code;  // "" the default universe
    std::string dir;
    NodePool nodes;
    // The doors' ends, by node.
    std::vector<asio::steady_timer*> door_ended;
    // What its log lines begin with: "[CODE] ", or nothing for the default.
    std::string Mark() const { return code.empty() ? "" : "[" + code + "] "; }
  };
  Universe* Find(const std::string& code);  // nullptr when not served

  // Counts a call (from its first byte to its end) while it lives.
  struct Counted {
    explicit Counted(Host* h) : host(h) { ++host->calls_; }
    ~Counted() {
      --host->calls_;
      host->CheckDone();
    }
    Host* host;
  };

  Task<void> AcceptTelnet();
  Task<void> AcceptRLogin();
  // A board's RLogin link: its opening, the checks, then the relay and the call.
  Task<void> RLoginLink(asio::ip::tcp::socket socket);
  Task<void> Call(Stream stream, std::string way, AddressBook::Ticket ticket);
  Task<void> LinkCall(Stream stream, std::string way, std::string board, Universe& universe, LinkedCaller caller,
                      BoardShares::Ticket ticket);
  // The call of a caller who has his player: a node of the universe, the
  // door, its end.
  Task<void> Play(Stream& stream, Universe& universe, const std::string& caller, DoorCaller door);
  // True when a universe has a player of that name.
  bool AnyUniverseHasPlayer(const std::string& name) const;
  // Reads DHBOARDS.INI, each problem to the log and standard error; a file
  // that cannot be read keeps the boards read before.
  void ReadBoardsFile();
  Task<void> WaitForReread();
  Task<void> WaitForSignals();
  Task<void> ReapDoors();
  void Stop();
  // Once the host is stopping and its last call has ended, nothing is left to
  // wait for and Run returns.
  void CheckDone();
  // Waits for the caller's first bytes, then in line for a place among the
  // log-ins at once; ends his log-in when none comes in time.
  Task<void> Watch(std::shared_ptr<Waiting> w);

  asio::io_context& io_;
  HostOptions options_;
  std::string door_program_;
  // The default universe first; it never changes, and a node's lease points
  // into its universe.
  std::deque<Universe> universes_;
  std::vector<int> run_locks_;  // each universe's kHostRunName, held
  AccountFile accounts_;
  const int hash_threads_;
  AddressBook addresses_;
  // A log-in's account lookup never waits behind other callers' hashes.
  PasswordChecks checks_;
  asio::thread_pool files_{1};
  LogInContext context_;
  std::optional<asio::ip::tcp::acceptor> telnet_, rlogin_;
  LinkFile links_;
  BoardShares shares_;
  mutable std::mutex boards_mutex_;
  std::shared_ptr<const std::vector<Board>> boards_;
  // RLogin openings being read.
  std::set<asio::ip::tcp::socket*> openings_;
  std::unique_ptr<SshServer> ssh_;
  std::unique_ptr<WebServer> web_;
  std::set<Stream*> logging_in_;
  std::set<Waiting*> in_line_;
  int calls_ = 0;  // callers being served (logging in or playing)
  std::atomic<bool> stopping_ = false;
  asio::signal_set stop_signals_, reread_signals_, child_signals_;
  int log_fd_ = -1;
};

}  // namespace dh::host
