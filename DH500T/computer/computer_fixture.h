#pragma once
// A universe (the 90-sector ring unless a test gives its own warps) with the
// caller Alice (record 2) in a sector of the test's choice, and what her
// screen shows.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <utility>

#include "testing/universe_fixture.h"

namespace dh::testing {

class ComputerTest : public UniverseTest {
 protected:
  explicit ComputerTest(UniverseShape shape = {}) : UniverseTest(std::move(shape)) {}

  DataFile& data = *u.game.data;
  static constexpr int kAlice = 2;

  // Alice in sector s, as the computer prompt leaves her.
  void EnterAs(int s) {
    if (data.ReadPlayer(kAlice).empty()) {
      u.AddPlayer(kAlice, "Alice Smith", s);
    } else if (data.ReadPlayer(kAlice).sector() != s) {
      PutShip(game, kAlice, s);
    }
    PlayAs(kAlice);
  }
  void SetPlayer(int p, auto change) { data.UpdatePlayer(p, change); }
  PlayerRecord Alice() { return data.ReadPlayer(kAlice); }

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
