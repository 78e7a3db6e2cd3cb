#pragma once
// A universe (the 90-sector ring unless a test gives its own warps) with the
// caller Alice (record 2) in a sector of the test's choice, and what her
// screen shows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "testing/universe.h"

namespace dh::testing {

class ComputerTest : public ::testing::Test {
 protected:
  explicit ComputerTest(UniverseShape shape = {}) : u(std::move(shape)) {}

  Universe u;
  Game& game = u.game;
  DataFile& data = *u.game.data;
  static constexpr int kAlice = 2;

  // Alice in sector s, as the computer prompt leaves her.
  void EnterAs(int s) {
    if (data.ReadPlayer(kAlice).empty()) u.AddPlayer(kAlice, "Alice Smith", s);
    game.PlayerRec = kAlice;
    game.PlayerName = "Alice Smith";
    game.CurrentSector = s;
  }
  void SetPlayer(int p, auto change) { data.UpdatePlayer(p, change); }
  PlayerRecord Alice() { return data.ReadPlayer(kAlice); }

  std::vector<std::string> Lines() const { return u.kit.Lines(); }
  bool Shows(const std::string& line) const { return u.kit.Shows(line); }
  int Count(const std::string& line) const { return u.kit.Count(line); }
  // The first piece of output containing text (its colour and effects).
  const ScriptKit::Piece& PieceOf(const std::string& text) const { return u.kit.PieceOf(text); }
  void ClearScreen() { u.kit.pieces.clear(); }
  // Runs a computer command on a clear screen with these answers, every one
  // of which it must take.
  void Run(void (*command)(Game&), std::initializer_list<std::string> answers) {
    ClearScreen();
    u.kit.Type(answers);
    command(game);
    EXPECT_EQ(u.kit.unread(), 0u);
  }
};

}  // namespace dh::testing
