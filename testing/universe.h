#pragma once
// A fresh universe for tests: a temporary game directory (the process works
// in it while the fixture lives), a data file with the given sectors and
// player slots, the message files, and a Game over a ScriptKit with a fixed
// clock and scripted chance.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "DH2SUB/game.h"
#include "door/script_kit.h"
#include "store/clock.h"
#include "store/random.h"

namespace dh::testing {

struct UniverseShape {
  int max_players = 10;
  // warps[s - 1] = the six warps of sector s. Default: a ring of 90 sectors,
  // in which the Cabal base (85) and its neighbours exist.
  std::vector<std::array<int, kWarps>> warps;
  int ports = 1;   // port records (port 1 = Sol in sector 1)
  int planets = 5;
  DateTime now{2026, 12, 22, 10, 0, 0};
  int start_year = 26;
  int turns_per_day = 30;
};

// A ring 1-2-...-n-1 of two-way warps (A = next, B = previous).
std::vector<std::array<int, kWarps>> Ring(int n);
// The warps of the 500-sector universe, from DHINT500's built-in tables.
std::vector<std::array<int, kWarps>> Warps500();

class Universe {
 public:
  explicit Universe(UniverseShape shape = {});
  ~Universe();

  const std::string& dir() const { return dir_; }
  FixedClock clock;
  RetryState retry;
  ScriptKit kit;
  Terminal term;
  ScriptedRandom random;
  Game game;

  // Creates player p (a record number) with the given name in sector s and
  // places his ship there; returns p.
  int AddPlayer(int p, const std::string& name, int sector);
  // Appends n free team records after the last one, counts them in
  // team_record_count and rereads the settings.
  void AddTeams(int n);

 private:
  std::string old_dir_;
  std::string dir_;
};

// Moves player p's ship into sector s (0: out of space) on the game's node,
// as his own move would.
void PutShip(Game& game, int p, int s);

// Another board node on the universe in the current directory: its own
// clock, kit and open files, so its locks contend with every other node's.
// Its clock is the system's, so a busy lock is waited for in real time.
class Node {
 public:
  Node();
  RetryState retry;
  SystemClock clock;
  ScriptKit kit;
  Terminal term;
  ScriptedRandom random;
  Game game;
};

// Runs node(i) for i = 0 ... count - 1, each in a process of its own (a
// board node of its own), all released at the same moment, and waits for
// them. A node's result is its exit status; an exception is status 3. The
// test fails unless every node ends with 0.
void RunNodesAtOnce(int count, const std::function<int(int node)>& node);

}  // namespace dh::testing
