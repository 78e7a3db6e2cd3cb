#pragma once
// Whole-program tests run the real programs as a board does: DHINT500 with
// piped answers makes a universe in a game directory of its own, then each
// call starts DH500T with a DOOR32.SYS, the caller's keys piped in, and the
// screen is read back as lines. A program that hangs is killed after a
// minute.
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "store/clock.h"
#include "store/fault.h"
#include "store/records.h"

namespace dh::e2e {

// 30 turns a day, 70 players, the scoreboard in DHTOP10.TXT, 15 minutes of
// idle time, no aliases, 60 minutes a call.
inline constexpr const char* kStandardAnswers = "Y\nsecret\n\n70\nDHTOP10.TXT\n15\nN\n60\n";
inline constexpr const char* kFirstDay = "2026-03-05 10:20:30";

// The first two players' records, in the order they first call.
inline constexpr int kAlice = 2, kBob = 3;
// The keys of a new player's log-on: the pause after the banner, no instructions.
inline constexpr const char* kNewPlayer = " n\n";
// The keys of a known player's log-on: the pauses after the banner and the turns.
inline constexpr const char* kKnownPlayer = "  ";

struct Outcome {
  int status = -1;  // exit status; -1 when a signal ended the program
  std::string out;  // the bytes sent to the caller
  std::string err;  // standard error
  std::vector<std::string> Lines() const;
};

struct Call {
  std::string keys;                    // typed by the caller: a key is one byte, a line ends in "\n"
  std::string now = kFirstDay;         // DRIFTHAUL_NOW
  std::string seed = "1";              // DRIFTHAUL_SEED
  std::string rolls;                   // DRIFTHAUL_ROLLS ("2,1,2"); empty: the seed's dice
  std::string caller = "Alice Smith";  // the user name of the drop file (or --name of a local call)
  bool ansi = false;
  // Before the drop file's name. A call with --local is the sysop's at the
  // console: it gets --name and the caller instead of a drop file.
  std::vector<std::string> options = {"--stdio"};
  std::string program;  // the DH500T that a LiveCall starts; empty: this build's
};

// The lines a terminal shows for these bytes: a line feed ends a line, a
// carriage return goes back to its start (later text overwrites), ANSI and
// telnet sequences are dropped, trailing blanks removed.
std::vector<std::string> ScreenLines(const std::string& bytes);

// The position of the first line equal to text at or after `from`, or -1.
int Find(const std::vector<std::string>& lines, const std::string& text, int from = 0);
// True when each text is a line, in this order (other lines may come between).
bool InOrder(const std::vector<std::string>& lines, const std::vector<std::string>& texts);

// Runs program in dir with these arguments, standard input and the clock and
// seed of the call; scratch holds the files of its input and output.
Outcome RunProgram(const std::filesystem::path& dir, const std::filesystem::path& scratch, const std::string& program,
                   const std::vector<std::string>& args, const std::string& input, const Call& call);
// The same, returning at once with the program's process id; once it has
// ended, scratch holds what it wrote in "out" and "err".
pid_t StartProgram(const std::filesystem::path& dir, const std::filesystem::path& scratch, const std::string& program,
                   const std::vector<std::string>& args, const std::string& input, const Call& call);

class GameDir {
 public:
  // Makes the universe; throws when DHINT500 fails.
  explicit GameDir(const std::string& answers = kStandardAnswers, const std::string& now = kFirstDay);
  // Runs DHCHECK on the universe as the test left it, and fails the test
  // when it finds anything, unless the test damaged the files on purpose.
  ~GameDir();
  GameDir(const GameDir&) = delete;
  GameDir& operator=(const GameDir&) = delete;

  const std::filesystem::path& path() const { return game_; }
  const std::filesystem::path& work() const { return work_; }

  // One call of DH500T in the game directory, on standard input and output.
  Outcome Play(const Call& call);
  // Calls of DH500T started together, as callers on several nodes, each on
  // standard input and output of its own; their outcomes in the same order.
  std::vector<Outcome> PlayAtOnce(const std::vector<Call>& calls);
  // One call over a loopback TCP socket handed over by a DOOR32.SYS of comm type 2.
  Outcome PlayOverSocket(const Call& call);
  // Any program with these arguments and standard input, started in the game
  // directory or in `start`.
  Outcome Run(const std::string& program, const std::vector<std::string>& args, const std::string& input,
              const Call& call, const std::filesystem::path& start = {});

  RawRecord Record(int n);
  GameSettings Settings() { return GameSettings(Record(1)); }
  PlayerRecord Player(int p) { return PlayerRecord(Record(p)); }
  SectorRecord Sector(int s);
  void ChangeRecord(int n, const std::function<void(RawRecord&)>& change);
  void ChangePlayer(int p, const std::function<void(PlayerRecord&)>& change);
  void ChangeSector(int s, const std::function<void(SectorRecord&)>& change);
  // A file of the game directory, "" when missing.
  std::string File(const std::string& name) const;
  // The DOOR32.SYS of a call, in folder (default: the work folder); comm
  // type 2 names the socket handle.
  std::filesystem::path WriteDropFile(const Call& call, int comm_type, int handle,
                                      const std::filesystem::path& folder = {});
  // DH500T's arguments for a call on standard input and output: its options,
  // then its drop file (written in the work folder or in `folder`).
  std::vector<std::string> CallArguments(const Call& call, const std::filesystem::path& folder = {});

  static std::string Program(const std::string& name);  // DH500T, DHINT500, DHCHECK in the build tree
  // Copies every file of the game directory into `to` (made when missing).
  void CopyGameTo(const std::filesystem::path& to) const;

  // The test leaves damaged files behind on purpose: no DHCHECK at the end.
  void LeaveDamaged() { check_at_end_ = false; }

 private:
  std::filesystem::path work_, game_;
  bool check_at_end_ = true;
  RetryState retry_;
  SystemClock clock_;
};

// A call of DH500T that the test drives while it runs, as a caller and a board
// do: keys typed when the test chooses, the screen read as it comes, the
// program signalled or its link closed at a chosen moment. The caller's link
// is a pair of pipes, a pseudo-terminal in the state a board's standard-I/O
// mode leaves it (line mode, echo on), whose other end the test holds, or a
// loopback TCP connection handed over by a DOOR32.SYS of comm type 2. A
// program still running when the object goes is killed.
class LiveCall {
 public:
  enum class Link { kPipes, kTerminal, kSocket };
  // Starts DH500T with the call's arguments (GameDir::CallArguments; on a
  // socket, the call's options and the socket's drop file).
  LiveCall(GameDir& dir, const Call& call, Link link = Link::kPipes);
  ~LiveCall();
  LiveCall(const LiveCall&) = delete;
  LiveCall& operator=(const LiveCall&) = delete;

  void Type(const std::string& keys);
  // Reads what the program sends until it has sent text; false when the
  // program ended or `seconds` passed first.
  bool WaitFor(const std::string& text, double seconds = 30);
  // Reads for `seconds`, or until the program ends.
  void ReadFor(double seconds);
  // Forgets what was read so far: the next WaitFor looks at what comes next.
  void Clear() { out_.clear(); }
  void Signal(int sig);
  // The caller goes: the test closes its ends of the link.
  void HangUp();
  // Waits for the program's end; out holds everything it sent.
  Outcome Finish();
  // Everything sent so far.
  const std::string& out() const { return out_; }
  // The program's end of a terminal link (kept open by the test, so that its
  // settings can be read after the program ended); -1 for pipes.
  int terminal() const { return terminal_; }

 private:
  // Waits up to timeout_ms for output and keeps it; false at the end of it.
  bool ReadSome(int timeout_ms);

  std::filesystem::path scratch_;  // the call's drop file and standard error
  pid_t pid_ = -1;
  int to_game_ = -1, from_game_ = -1, terminal_ = -1;
  std::string out_;
};

}  // namespace dh::e2e
