#pragma once
// A universe of 90 sectors in a ring (so that the Cabal base, 85, exists)
// with the caller Alice (record 2) standing in a sector of the test's choice.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "testing/universe.h"

namespace dh::testing {

class CombatTest : public ::testing::Test {
 protected:

  Universe u;
  Game& game = u.game;
  DataFile& data = *u.game.data;
  static constexpr int kAlice = 2, kBob = 3;

  // Alice in sector s, come from last; the session values as Arrive sets them.
  void EnterAs(int s, int last = 0) {
    if (data.ReadPlayer(kAlice).empty()) {
      u.AddPlayer(kAlice, "Alice", s);
    }
    data.UpdatePlayer(kAlice, [&](PlayerRecord& r) { r.set_last_sector(last); });
    game.PlayerRec = kAlice;
    game.PlayerName = "Alice";
    game.CurrentSector = s;
    const SectorRecord here = data.ReadSector(s);
    for (int i = 1; i <= kWarps; ++i) game.WarpList[i] = here.warp(i);
    game.TurnsLeft = data.ReadPlayer(kAlice).turns_left();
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

  std::vector<std::string> Lines() const { return u.kit.Lines(); }
  bool Shows(const std::string& line) const { return u.kit.Shows(line); }
  // The lines from the first that equals from, at most n of them.
  std::vector<std::string> LinesFrom(const std::string& from, std::size_t n) const {
    const auto lines = Lines();
    auto it = std::find(lines.begin(), lines.end(), from);
    std::vector<std::string> out(it, lines.end());
    if (out.size() > n) out.resize(n);
    return out;
  }
  int Count(const std::string& line) const { return u.kit.Count(line); }
  // Colour and effect of the first piece of output containing text; -1 when
  // nothing shown contains it.
  int ColorOf(const std::string& text) const {
    const auto* piece = u.kit.Find(text);
    return piece == nullptr ? -1 : piece->color;
  }
  int EffectOf(const std::string& text) const {
    const auto* piece = u.kit.Find(text);
    return piece == nullptr ? -1 : piece->effect;
  }
};

}  // namespace dh::testing
