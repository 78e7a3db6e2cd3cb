#pragma once
// The base of the fixtures that play the game on a test universe: the
// universe, the caller's session on it, and the one view tests take of
// what the caller was shown (the ScriptKit's transcript: its lines, and the
// colour and effects each text was drawn in).
#include <gtest/gtest.h>

#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "testing/universe.h"

namespace dh::testing {

class UniverseTest : public ::testing::Test {
 protected:
  explicit UniverseTest(UniverseShape shape = {}) : u(std::move(shape)) {}

  Universe u;
  Game& game = u.game;

  // The caller on this node becomes player p, in the sector his record
  // names, with the session values as log-on and Arrive leave them.
  void PlayAs(int p);

  static constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();
  std::vector<std::string> Lines() const { return u.kit.Lines(); }
  // Whether a line is exactly `line`, and how many are.
  bool Shows(const std::string& line) const { return u.kit.Shows(line); }
  int Count(const std::string& line) const { return u.kit.Count(line); }
  // The lines from the first that equals `from`, or after it, at most n of
  // them; none when no line equals it.
  std::vector<std::string> LinesFrom(const std::string& from, std::size_t n = kAll) const;
  std::vector<std::string> LinesAfter(const std::string& from, std::size_t n = kAll) const;
  // The line after the first that equals `line`; "" when there is none.
  std::string After(const std::string& line) const;
  // The lines that start with prefix, in order.
  std::vector<std::string> LinesStarting(const std::string& prefix) const;
  // The first piece of output containing text, for its colour and effects;
  // all of them -1 when nothing shown contains it.
  const ScriptKit::Piece& PieceOf(const std::string& text) const { return u.kit.PieceOf(text); }
  // How the first piece containing text looks; a field left empty is not
  // checked.
  struct Look {
    std::string text;
    std::optional<int> color = {}, effect = {}, bright = {};
  };
  // Checks each look of one screen, naming the text of any that differs.
  void ExpectLooks(const std::vector<Look>& looks) const;
  // Forgets what was shown so far.
  void ClearScreen() { u.kit.pieces.clear(); }

  // The lines of the sysop log; none before the first is written.
  std::vector<std::string> SysopLog() const;
};

}  // namespace dh::testing
