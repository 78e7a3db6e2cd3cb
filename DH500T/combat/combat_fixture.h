#pragma once
// A universe of 90 sectors in a ring (so that the Cabal base, 85, exists)
// with the caller Alice (record 2) standing in a sector of the test's choice.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "testing/universe_fixture.h"

namespace dh::testing {

class CombatTest : public UniverseTest {
 protected:
  DataFile& data = *u.game.data;
  static constexpr int kAlice = 2, kBob = 3;

  // Alice in sector s, come from last; the session values as Arrive sets them.
  void EnterAs(int s, int last = 0) {
    if (data.ReadPlayer(kAlice).empty()) {
      u.AddPlayer(kAlice, "Alice", s);
    } else if (data.ReadPlayer(kAlice).sector() != s) {
      PutShip(game, kAlice, s);
    }
    data.UpdatePlayer(kAlice, [&](PlayerRecord& r) { r.set_last_sector(last); });
    PlayAs(kAlice);
  }
  void Guard(int s, int fighters, int owner) {
    data.UpdateSector(s, [&](SectorRecord& r) {
      r.set_fighters(fighters);
      r.set_fighter_owner(owner);
    });
  }
  void SetPlayer(int p, auto change) { data.UpdatePlayer(p, change); }
  PlayerRecord Alice() { return data.ReadPlayer(kAlice); }
  SectorRecord Sector(int s) { return data.ReadSector(s); }
};

}  // namespace dh::testing
