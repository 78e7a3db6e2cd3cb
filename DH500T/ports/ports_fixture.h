#pragma once
// A universe of 90 sectors with Sol in sector 1 and a trading port, port 2
// ("Wolf 359"), in sector 10, stamped now, so that its stock is what the
// test stores. The caller Alice (record 2) stands in sector 10 with 20
// holds, 200 credits and 30 turns.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "DH500T/ports/ports.h"
#include "store/clock.h"
#include "testing/universe.h"

namespace dh::testing {

class PortsTest : public ::testing::Test {
 protected:
  static constexpr int kAlice = 2, kBob = 3;
  static constexpr int kPort = 2, kPortSector = 10;

  static UniverseShape TwoPorts() {
    UniverseShape shape;
    shape.ports = 2;
    return shape;
  }

  PortsTest() {
    data.UpdateSector(kPortSector, [](SectorRecord& r) { r.set_port(kPort); });
    const DateTime now = u.clock.Now();
    data.UpdatePort(kPort, [&](PortRecord& r) {
      r.set_name("Wolf 359");
      r.set_port_class(2);
      r.set_last_update_day(game.Today);
      r.set_last_update_minute(MinuteOfDay(now));
    });
    u.AddPlayer(kAlice, "Alice", kPortSector);
    EnterAs(kPortSector);
  }

  // The session values as Arrive leaves them for Alice in sector s.
  void EnterAs(int s) {
    if (data.ReadPlayer(kAlice).sector() != s) {
      data.UpdatePlayer(kAlice, [&](PlayerRecord& r) { r.set_sector(s); });
    }
    game.PlayerRec = kAlice;
    game.PlayerName = "Alice";
    game.CurrentSector = s;
    game.TurnsLeft = Alice().turns_left();
  }
  // The port's stock of c and how it trades it.
  void SetGood(Commodity c, int amount, int productivity, int max_change) {
    data.UpdatePort(kPort, [&](PortRecord& r) {
      r.set_amount(c, amount);
      r.set_productivity(c, productivity);
      r.set_max_change(c, max_change);
    });
  }
  void SetAlice(auto change) { data.UpdatePlayer(kAlice, change); }
  PlayerRecord Alice() { return data.ReadPlayer(kAlice); }
  PortRecord Port() { return data.ReadPort(kPort); }

  // Docks with these answers and dice.
  EntryPoint Dock(std::initializer_list<std::string> answers, std::initializer_list<int> rolls = {}) {
    u.kit.Type(answers);
    for (const int roll : rolls) u.random.AddRoll(roll);
    return DockAtPort(game);
  }

  std::vector<std::string> Lines() const { return u.kit.Lines(); }
  bool Shows(const std::string& line) const { return u.kit.Shows(line); }
  int Count(const std::string& line) const { return u.kit.Count(line); }
  // The lines from the first that equals from to the end.
  std::vector<std::string> LinesFrom(const std::string& from) const {
    const auto lines = Lines();
    return {std::find(lines.begin(), lines.end(), from), lines.end()};
  }
  // The lines that start with prefix, in order.
  std::vector<std::string> LinesStarting(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& line : Lines()) {
      if (line.starts_with(prefix)) out.push_back(line);
    }
    return out;
  }
  // The first piece of output containing text (colour and effects -1 when none does).
  const ScriptKit::Piece& PieceOf(const std::string& text) const { return u.kit.PieceOf(text); }

  Universe u{TwoPorts()};
  Game& game = u.game;
  DataFile& data = *u.game.data;
};

}  // namespace dh::testing
