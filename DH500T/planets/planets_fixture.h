#pragma once
// A universe of 90 sectors and 5 planet records, all free. The caller Alice
// (record 2) stands in sector 20 with 20 holds, 200 credits and 30 turns;
// Bob (record 3) is in sector 30.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "DH500T/planets/planets.h"
#include "store/clock.h"
#include "testing/universe_fixture.h"

namespace dh::testing {

class PlanetsTest : public UniverseTest {
 protected:
  static constexpr int kAlice = 2, kBob = 3, kCarol = 4;
  static constexpr int kHere = 20;

  PlanetsTest() {
    u.AddPlayer(kAlice, "Alice", kHere);
    u.AddPlayer(kBob, "Bob", 30);
    PlayAs(kAlice);
  }

  // Planet k in sector s, named and stamped now, making 1 of each good a day,
  // with these goods (ore, organics, equipment, quarks) on hand.
  void MakePlanet(int k, int s, std::array<int, 4> goods = {0, 0, 0, 0}, int troops = 0, int owner = 0) {
    const DateTime now = u.clock.Now();
    data.UpdatePlanet(k, [&](PlanetRecord& r) {
      r.set_name("Home " + std::to_string(k));
      for (const Commodity c : kPlanetGoods) {
        r.set_productivity(c, 1);
        r.set_amount(c, goods[c - 1]);
        r.set_amount_fraction(c, 0);
      }
      r.set_troops(troops);
      r.set_owner(owner);
      r.set_last_update_day(game.Today);
      r.set_last_update_minute(MinuteOfDay(now));
    });
    data.UpdateSector(s, [&](SectorRecord& r) { r.set_planet(k); });
  }
  void SetPlanet(int k, auto change) { data.UpdatePlanet(k, change); }
  void SetPlayer(int p, auto change) { data.UpdatePlayer(p, change); }
  PlanetRecord Planet(int k) { return data.ReadPlanet(k); }
  PlayerRecord Player(int p) { return data.ReadPlayer(p); }
  void OnTeam(int p, int team) {
    SetPlayer(p, [&](PlayerRecord& r) {
      r.set_on_team(team > 0 ? 1 : 0);
      r.set_team(team);
    });
  }

  // The caller's keys and lines, then the L command.
  EntryPoint Land(std::initializer_list<std::string> answers, std::initializer_list<int> rolls = {}) {
    u.kit.Type(answers);
    for (const int roll : rolls) u.random.AddRoll(roll);
    return LandOrCreatePlanet(game);
  }
  // The caller's keys and lines at the prompt of planet k, then "L".
  void OnPlanet(int k, std::initializer_list<std::string> answers) {
    ClearScreen();
    u.kit.Type(answers);
    u.kit.Type("L");
    EXPECT_EQ(PlanetCommandPrompt(game, k), EntryPoint::Arrive);
    EXPECT_EQ(u.kit.unread(), 0u);
  }

  // The lines that are not empty, without the planet prompt's own.
  std::vector<std::string> Said() const {
    std::vector<std::string> out;
    for (const std::string& line : Lines()) {
      if (!line.empty() && line != "Planet command (? = help) [A]  ") out.push_back(line);
    }
    return out;
  }

  DataFile& data = *u.game.data;
};

}  // namespace dh::testing
