#pragma once
// The board of every benchmark: a universe made by DHINT500 on today's date
// in a game directory of its own, played for a while by many players, as the
// game itself could have left it (DHCHECK finds nothing).
#include <benchmark/benchmark.h>

#include <string>

#include "testing/universe.h"
#include "tests/door_run.h"

namespace dh::bench {

// The scoreboard file the board's DH5.DAT names.
inline constexpr const char* kScoreboard = "DHTOP10.TXT";

class Board {
 public:
  // A universe of `players` player records, all but the last (left free for
  // a newcomer) held by players who were on `days_ago` days ago, the day of
  // the last maintenance; then ranked as the last caller's exit left it.
  // One player in fifty was destroyed by the Cabal, one in twenty is
  // cloaked, about a quarter are on teams of at most four, and every tenth
  // sector outside the Union is guarded by one of them.
  explicit Board(int players, int days_ago = 0);

  e2e::GameDir dir;
  // Whether DHCHECK finds nothing on the board as it stands; when it does,
  // the benchmark is skipped with its report.
  bool Checked(benchmark::State& state);
  // A file of the board's directory, and the same put back.
  std::string Save(const std::string& name) const;
  void Restore(const std::string& name, const std::string& bytes) const;
};

// A node of the board in this process: it works in the board's directory
// while it lives.
class BoardNode {
 public:
  explicit BoardNode(const Board& board);
  ~BoardNode();
  BoardNode(const BoardNode&) = delete;
  BoardNode& operator=(const BoardNode&) = delete;

 private:
  std::string old_dir_;

 public:
  testing::Node node;
  Game& game = node.game;
};

}  // namespace dh::bench
