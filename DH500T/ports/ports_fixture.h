#pragma once
// A universe of 90 sectors with Sol in sector 1 and a trading port, port 2
// ("Wolf 359"), in sector 10, stamped now, so that its stock is what the
// test stores. The caller Alice (record 2) stands in sector 10 with 20
// holds, 200 credits and 30 turns.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "DH500T/ports/ports.h"
#include "store/clock.h"
#include "testing/universe_fixture.h"

namespace dh::testing {

class PortsTest : public UniverseTest {
 protected:
  static constexpr int kAlice = 2, kBob = 3;
  static constexpr int kPort = 2, kPortSector = 10;

  static UniverseShape TwoPorts() {
    UniverseShape shape;
    shape.ports = 2;
    return shape;
  }

  PortsTest() : UniverseTest(TwoPorts()) {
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
    if (data.ReadPlayer(kAlice).sector() != s) PutShip(game, kAlice, s);
    PlayAs(kAlice);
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

  DataFile& data = *u.game.data;
};

}  // namespace dh::testing
