#pragma once
// Whole tests of DHHOST: the host on a game directory with every way in on a
// free loopback port, and callers as real clients: a program on a
// pseudo-terminal (the system's telnet and ssh), or a plain TCP connection
// from a chosen loopback address.
#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/door_run.h"

namespace dh::e2e {

class HostRun {
 public:
  // Starts DHHOST in the game directory (with the call's clock and dice for
  // its doors) and waits until it names its addresses; throws when it does not.
  explicit HostRun(GameDir& dir, const std::vector<std::string>& options = {});
  // Stops a host still running, as Stop does.
  ~HostRun();
  HostRun(const HostRun&) = delete;
  HostRun& operator=(const HostRun&) = delete;

  // SIGTERM, then the host's exit status once it has ended.
  int Stop();
  // The host's log and standard error so far.
  std::string Log() const;
  std::string Errors() const;
  // Waits until the log holds text; false after `seconds`.
  bool WaitForLog(const std::string& text, double seconds = 20) const;

  unsigned short ssh_port = 0, telnet_port = 0;
  std::string page;  // "http://127.0.0.1:PORT/"

 private:
  GameDir& dir_;
  pid_t pid_ = -1;
  int status_ = -1;
};

// A program on a pseudo-terminal of 80 columns, as at a caller's terminal.
class TerminalProgram {
 public:
  explicit TerminalProgram(const std::vector<std::string>& argv);
  ~TerminalProgram();  // kills a program still running
  TerminalProgram(const TerminalProgram&) = delete;
  TerminalProgram& operator=(const TerminalProgram&) = delete;

  void Type(const std::string& keys);
  // Reads until the program has shown text after what WaitFor found last;
  // false when the program ended or `seconds` passed first.
  bool WaitFor(const std::string& text, double seconds = 20);
  // Waits for the program's end (killing it after `seconds`); its exit status.
  int Finish(double seconds = 20);
  const std::string& out() const { return out_; }

 private:
  bool ReadSome(int timeout_ms);

  pid_t pid_ = -1;
  int master_ = -1;
  std::string out_;
  std::size_t seen_ = 0;
};

// A TCP connection to the host from a loopback address of its own.
class Connection {
 public:
  Connection(unsigned short port, const std::string& from = "127.0.0.1");
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Sends the bytes; false when the host no longer takes them.
  bool Send(const std::string& bytes);
  // As TerminalProgram::WaitFor.
  bool WaitFor(const std::string& text, double seconds = 20);
  // True when the host closes the connection within `seconds`.
  bool Closed(double seconds = 20);
  void Close();
  const std::string& received() const { return received_; }

 private:
  bool ReadSome(int timeout_ms);

  int fd_ = -1;
  bool closed_ = false;
  std::string received_;
  std::size_t seen_ = 0;
};

// A new caller's log-in on a connection: his name, yes to a new account, the
// password twice, and plain text (no ANSI).
void MakeAccount(Connection& c, const std::string& name, const std::string& password);
// A known caller's log-in.
void LogInAs(Connection& c, const std::string& name, const std::string& password);

}  // namespace dh::e2e
