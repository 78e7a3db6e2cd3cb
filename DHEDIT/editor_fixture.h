#pragma once
// The editor on the 90-sector test universe with Sol and a second port, the
// sysop at the keys: Alice (record 2) in sector 5 and Bob (record 3) in
// sector 6.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include "DH2SUB/utility.h"
#include "DHEDIT/editor.h"
#include "testing/test_dir.h"
#include "testing/universe_fixture.h"

namespace dh::testing {

class EditorTest : public UniverseTest {
 protected:
  static constexpr int kAlice = 2, kBob = 3;

  EditorTest() : UniverseTest(TwoPorts()) {}
  void SetUp() override {
    u.AddPlayer(kAlice, "Alice", 5);
    u.AddPlayer(kBob, "Bob", 6);
    game.kit.block.CallerIsSysop = 1;
  }

  // The data file, reopened when the editor closed it.
  DataFile& Data() {
    if (!game.data) OpenDataFile(game);
    return game.Data();
  }
  PlayerRecord Player(int p) { return Data().ReadPlayer(p); }
  SectorRecord Sector(int s) { return Data().ReadSector(s); }

  // Answers for the editor, one per line read.
  void Type(std::initializer_list<std::string> answers) { u.kit.Type(answers); }
  // Fighters guarding sector s.
  void Guard(int s, int fighters, int owner) {
    Data().UpdateSector(s, [&](SectorRecord& r) {
      r.set_fighters(fighters);
      r.set_fighter_owner(owner);
    });
  }

  static UniverseShape TwoPorts() {
    UniverseShape shape;
    shape.ports = 2;
    return shape;
  }

  Editor ed{u.game};
};

}  // namespace dh::testing
