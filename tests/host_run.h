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
  // Stops a host still running, as Stop does, and fails the test unless it
  // then ends with status 0.
  ~HostRun();
  HostRun(const HostRun&) = delete;
  HostRun& operator=(const HostRun&) = delete;

  // SIGTERM, then the host's exit status once it has ended; a test failure
  // (and SIGKILL) when it has not ended within `seconds`.
  int Stop(double seconds = 30);
  // SIGKILL: the host ends with no word to its callers or doors.
  void Kill();
  void Signal(int signal);
  // The host's log and standard error so far.
  std::string Log() const;
  std::string Errors() const;
  // Waits until the log holds text `times` times; false after 20 seconds.
  bool WaitForLog(const std::string& text, int times = 1) const;

  unsigned short ssh_port = 0, telnet_port = 0, rlogin_port = 0;  // rlogin_port with --rlogin
  std::string page;  // "http://127.0.0.1:PORT/"

 private:
  GameDir& dir_;
  pid_t pid_ = -1;
  int status_ = -1;
};

// A caller's client: what it sends, and what it has shown or received.
class Caller {
 public:
  virtual ~Caller() = default;
  virtual bool Send(const std::string& bytes) = 0;
  // Reads until text has come after what WaitFor found last; false when the
  // link ended or `seconds` passed first.
  bool WaitFor(const std::string& text, double seconds = 20);
  // Each step's text awaited, then its keys sent; false (and a test failure
  // naming the step) at the first text that does not come.
  bool Steps(const std::vector<std::pair<std::string, std::string>>& steps);
  const std::string& received() const { return received_; }
  // True when the link ends within `seconds` (what comes meanwhile is kept).
  bool Closed(double seconds = 20);

 protected:
  // Waits up to timeout_ms for more; false at the link's end.
  virtual bool ReadSome(int timeout_ms) = 0;
  std::string received_;

 private:
  std::size_t seen_ = 0;
};

// A program on a pseudo-terminal of 80 columns, as at a caller's terminal.
class TerminalProgram : public Caller {
 public:
  explicit TerminalProgram(const std::vector<std::string>& argv);
  ~TerminalProgram() override;  // kills a program still running
  TerminalProgram(const TerminalProgram&) = delete;
  TerminalProgram& operator=(const TerminalProgram&) = delete;

  bool Send(const std::string& keys) override;
  // Waits for the program's end (killing it after `seconds`); its exit status.
  int Finish(double seconds = 20);
  void Signal(int signal);

 private:
  bool ReadSome(int timeout_ms) override;

  pid_t pid_ = -1;
  int master_ = -1;
};

// A TCP connection to the host from a loopback address of its own.
class Connection : public Caller {
 public:
  Connection(unsigned short port, const std::string& from = "127.0.0.1");
  ~Connection() override;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  bool Send(const std::string& bytes) override;
  void Close();
  // Closes with a reset instead of the orderly end.
  void Reset();

 private:
  bool ReadSome(int timeout_ms) override;

  int fd_ = -1;
  bool closed_ = false;
};

// The system's ssh client for this host: the host's key kept in
// known_hosts, the options, then a command if any.
std::vector<std::string> SshClient(const HostRun& host, const std::filesystem::path& known_hosts,
                                   const std::vector<std::string>& options = {},
                                   const std::vector<std::string>& command = {});

// A new caller's log-in: his name, yes to a new account, the password twice,
// and plain text (no ANSI).
bool MakeAccount(Caller& c, const std::string& name, const std::string& password);
// A known caller's log-in, up to the game's first screen.
bool LogInAs(Caller& c, const std::string& name, const std::string& password);

}  // namespace dh::e2e
